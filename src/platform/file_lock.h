// An exclusive lock on a file, held by one process at a time and dropped by
// the operating system when its holder ends, however it ends, so that a
// crashed process never leaves the file locked: flock on POSIX, LockFileEx
// on Windows.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include "platform/win32_handle.h"
#endif

namespace platform {

class FileLock {
 public:
  // Blocks until this process holds the lock of `file`, which is created
  // when missing (its directory must exist) and is never removed.
  static std::optional<FileLock> acquire(const std::filesystem::path& file, std::error_code& error);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();

 private:
#ifdef _WIN32
  using Native = UniqueHandle;
#else
  using Native = int;
#endif
  explicit FileLock(Native native) : native_(std::move(native)) {}
  Native native_;
};

}  // namespace platform
