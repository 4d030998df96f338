#include "perches/directory_listing.h"

namespace tool {

std::vector<std::filesystem::path> list_directory(const std::filesystem::path& dir,
                                                  std::error_code& error) {
  std::vector<std::filesystem::path> entries;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(it->path());
  }
  return entries;
}

}  // namespace tool
