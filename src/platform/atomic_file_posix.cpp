/*
 * Replaces a file in a fixed order: create a temporary beside it, write, fsync, close, rename. The
 * first error skips the later steps except close, is the one returned, and leads to the unlink.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "platform/atomic_file.h"
#include "platform/detail/last_error_posix.h"

namespace platform {

namespace {

// A name taken by another writer (or planted) is tried again under another.
constexpr int kNameAttempts = 100;

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered; the loop then sends the rest.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return detail::last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// TARGET.RANDOM.tmp, made exclusively: an entry of that name, a dangling
// link included, is never opened.
int create_unique_beside(const std::filesystem::path& target, mode_t mode, std::string& name) {
  std::random_device random;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", random(), random());
    name = target.string() + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // Only a taken name is worth another try; an error such as a missing directory would come back
    // under every name.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::error_code replace_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                        NewFileAccess access) {
  std::string temporary;
  const int fd =
      create_unique_beside(target, access == NewFileAccess::owner ? 0600 : 0666, temporary);
  if (fd < 0) return detail::last_error();
  std::error_code error = write_all(fd, bytes);
  // Flushed before the rename, or a crash could leave the target's name on a file whose bytes
  // never reached the disk.
  if (!error && ::fsync(fd) != 0) error = detail::last_error();
  if (::close(fd) != 0 && !error) error = detail::last_error();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = detail::last_error();
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace platform
