// The lock that every read-modify-write of a perch's record holds: an
// exclusive lock on the file ID.lock beside the perch directory ID. Beside,
// not inside, so that moving a perch directory (relocation) never moves a
// lock or has to move a directory with an open file in it, which Windows
// refuses. The operating system drops the lock when its holder ends,
// however it ends, so a crashed process never leaves a perch locked.
#pragma once

#include <functional>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include "platform/win32_handle.h"
#endif

namespace tool {

inline constexpr std::string_view kLockFileSuffix = ".lock";

class PerchLock {
 public:
  // Blocks until this process holds the lock of the perch `dir`, whose
  // parent directory must exist. With `keep_waiting`, tries again and again
  // instead, calling it between tries (it should pause briefly), and gives
  // up with `operation_canceled` once it returns false: a process that must
  // stay interruptible, or bounded, never waits for a holder that does not
  // let go.
  static std::optional<PerchLock> acquire(const std::filesystem::path& dir, std::error_code& error,
                                          const std::function<bool()>& keep_waiting = {});

  PerchLock(PerchLock&& other) noexcept;
  PerchLock& operator=(PerchLock&&) = delete;
  ~PerchLock();

 private:
#ifdef _WIN32
  using Native = platform::UniqueHandle;
#else
  using Native = int;
#endif
  explicit PerchLock(Native native) : native_(std::move(native)) {}
  Native native_;
};

}  // namespace tool
