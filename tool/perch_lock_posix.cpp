#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "perch_lock.h"

namespace tool {
namespace {

// A lock file removed while another process waits for it leaves that
// process holding a lock nobody else can see; it opens the file of that
// name again. A few rounds settle any real race; more mean something keeps
// removing the file.
constexpr int kMaxAttempts = 8;

// The lock is a regular file that no one reads: anything else there (a
// FIFO, a device, a directory) is someone else's and is not opened twice.
class NotRegularFileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "perch lock"; }
  std::string message(int) const override { return "not a regular file"; }
};

std::error_code not_a_regular_file() {
  static const NotRegularFileCategory category;
  return {1, category};
}

bool same_file(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

std::optional<PerchLock> PerchLock::acquire(const std::filesystem::path& dir,
                                            std::error_code& error,
                                            const std::function<bool()>& keep_waiting) {
  std::filesystem::path path = dir;
  path += kLockFileSuffix;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    // Not through a link (O_NOFOLLOW: a dangling one would create its
    // target), and without waiting for a writer should it be a FIFO.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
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
    int status;
    if (keep_waiting) {
      while ((status = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 &&
             (errno == EWOULDBLOCK || errno == EINTR)) {
        if (!keep_waiting()) {
          errno = ECANCELED;
          break;
        }
      }
    } else {
      while ((status = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (status != 0) {
      error = {errno, std::generic_category()};
      ::close(fd);
      return std::nullopt;
    }
    if (same_file(fd, path)) return PerchLock(fd);
    ::close(fd);
  }
  error = std::make_error_code(std::errc::resource_unavailable_try_again);
  return std::nullopt;
}

PerchLock::PerchLock(PerchLock&& other) noexcept : native_(std::exchange(other.native_, -1)) {}

PerchLock::~PerchLock() {
  if (native_ >= 0) ::close(native_);  // closing drops the lock
}

}  // namespace tool
