// An exclusive lock on a file, held by one process at a time and dropped by
// the operating system when its holder ends, however it ends, so that a
// crashed process never leaves the file locked: flock on POSIX, LockFileEx
// on Windows.
#pragma once

#include <filesystem>
#include <functional>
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
  // when missing (its directory must exist) and is never removed. With
  // `keep_waiting`, tries again and again instead, calling it between tries
  // (it should pause briefly), and gives up with `operation_canceled` once
  // it returns false: a process that must stay interruptible, or bounded,
  // never waits for a holder that does not let go (anyone who may open the
  // file may lock it). The file is not opened through a symbolic link, and
  // anything but a regular file there (a FIFO, a directory) is
  // `not_a_regular_file()` (regular_file.h).
  static std::optional<FileLock> acquire(const std::filesystem::path& file, std::error_code& error,
                                         const std::function<bool()>& keep_waiting = {});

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
