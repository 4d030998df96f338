/*
 * Wraps std::filesystem calls so that failures come back as an error code or as a plain false.
 */
#include "perches/directory_listing.h"

namespace tool {

std::vector<std::filesystem::path> list_directory(const std::filesystem::path& dir,
                                                  std::error_code& error) {
  std::vector<std::filesystem::path> entries;
  // A failure midway ends the loop, and the entries gathered so far are still returned.
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(it->path());
  }
  return entries;
}

bool is_directory_itself(const std::filesystem::path& path) {
  std::error_code probe;
  return std::filesystem::symlink_status(path, probe).type() ==
         std::filesystem::file_type::directory;
}

bool is_absent(const std::filesystem::path& path) {
  std::error_code probe;
  // An entry that cannot be examined has another type, so it does not count as absent.
  return std::filesystem::symlink_status(path, probe).type() ==
         std::filesystem::file_type::not_found;
}

}  // namespace tool
