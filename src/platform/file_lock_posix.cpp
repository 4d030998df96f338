#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_lock.h"

namespace platform {
namespace {

// A lock file removed while another process waits for it leaves that
// process holding a lock nobody else can see; it opens the file of that
// name again. A few rounds settle any real race; more mean something keeps
// removing the file.
constexpr int kMaxAttempts = 8;

bool same_file(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& file,
                                          std::error_code& error) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = {errno, std::generic_category()};
      return std::nullopt;
    }
    int status;
    while ((status = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (status != 0) {
      error = {errno, std::generic_category()};
      ::close(fd);
      return std::nullopt;
    }
    if (same_file(fd, file)) return FileLock(fd);
    ::close(fd);
  }
  error = std::make_error_code(std::errc::resource_unavailable_try_again);
  return std::nullopt;
}

FileLock::FileLock(FileLock&& other) noexcept : native_(std::exchange(other.native_, -1)) {}

FileLock::~FileLock() {
  if (native_ >= 0) ::close(native_);  // closing drops the lock
}

}  // namespace platform
