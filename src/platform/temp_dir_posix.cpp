// Creating a temporary directory on POSIX systems: mkdtemp makes it
// exclusively, with a unique name and owner-only permissions.
#include "platform/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <string>

namespace platform {

TempDir TempDir::create(std::error_code& error) {
  error.clear();
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string name = (base / "vesk-suite-XXXXXX").native();
  if (::mkdtemp(name.data()) == nullptr) {
    error.assign(errno, std::system_category());
    return {};
  }
  return TempDir(std::move(name));
}

}  // namespace platform
