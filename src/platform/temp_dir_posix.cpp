// Creating a temporary directory on POSIX systems: mkdtemp makes it
// exclusively, with a unique name and owner-only permissions.
#include "platform/detail/unique_dir.h"
#include "platform/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <string>

namespace platform {

// TMPDIR alone, as POSIX has it; an empty one counts as unset, as it does
// for mktemp. A relative one is made absolute now, so that no path the
// suite hands a tool depends on the tool's working directory.
TempBase temp_base(std::error_code& error) {
  error.clear();
  TempBase base;
  const char* value = ::getenv("TMPDIR");
  if (value == nullptr || *value == '\0') {
    base.path = "/tmp";
    return base;
  }
  base.variable = "TMPDIR";
  base.value = value;
  base.path = std::filesystem::absolute(base.value, error);
  return base;
}

namespace detail {

std::filesystem::path make_unique_dir(const std::filesystem::path& base, std::error_code& error) {
  std::string name = (base / "vesk-suite-XXXXXX").native();
  if (::mkdtemp(name.data()) == nullptr) {
    error.assign(errno, std::system_category());
    return {};
  }
  return name;
}

}  // namespace detail

}  // namespace platform
