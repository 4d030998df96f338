#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/file_lock.h"
#include "platform/regular_file.h"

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

// Locks `fd`, waiting as `keep_waiting` says; 0 or an errno value.
int lock_exclusively(int fd, const std::function<bool()>& keep_waiting) {
  for (;;) {
    if (::flock(fd, keep_waiting ? LOCK_EX | LOCK_NB : LOCK_EX) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || !keep_waiting) return errno;
    if (!keep_waiting()) return ECANCELED;
  }
}

}  // namespace

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& file, std::error_code& error,
                                          const std::function<bool()>& keep_waiting) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    // Not through a link (O_NOFOLLOW: a dangling one would create its
    // target), and without waiting for a writer should it be a FIFO.
    const int fd =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
      error =
          errno == EISDIR ? not_a_regular_file() : std::error_code(errno, std::generic_category());
      return std::nullopt;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      error = not_a_regular_file();
      ::close(fd);
      return std::nullopt;
    }
    if (const int failure = lock_exclusively(fd, keep_waiting)) {
      error = {failure, std::generic_category()};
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
