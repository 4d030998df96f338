#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/atomic_file.h"
#include "platform/detail/last_error_posix.h"

namespace platform {

namespace {

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return detail::last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::error_code replace_file_atomically(const std::filesystem::path& target,
                                        std::string_view bytes) {
  // mkstemp makes the name unique among every writer at once.
  std::string temporary = target.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return detail::last_error();
  std::error_code error = write_all(fd, bytes);
  if (!error && ::fsync(fd) != 0) error = detail::last_error();
  if (::close(fd) != 0 && !error) error = detail::last_error();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = detail::last_error();
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace platform
