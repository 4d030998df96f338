// The lock that every read-modify-write of a perch's record holds: an
// exclusive lock on the file ID.lock beside the perch directory ID. Beside,
// not inside, so that moving a perch directory (relocation) never moves a
// lock or has to move a directory with an open file in it, which Windows
// refuses. The operating system drops the lock when its holder ends, so a
// crashed process never leaves a perch locked.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "handoff/contract.h"
#include "platform/file_lock.h"

namespace tool {

inline constexpr std::string_view kLockFileSuffix = handoff::kLockFileSuffix;

class PerchLock {
 public:
  // Blocks until this process holds the lock of the perch `dir`, whose
  // parent directory must exist; with `keep_waiting`, as long as it says
  // (platform::FileLock::acquire).
  static std::optional<PerchLock> acquire(const std::filesystem::path& dir, std::error_code& error,
                                          const std::function<bool()>& keep_waiting = {}) {
    std::filesystem::path file = dir;
    file += kLockFileSuffix;
    return acquire_file(file, error, keep_waiting);
  }

  // The same on the lock file `file`, wherever it is.
  static std::optional<PerchLock> acquire_file(const std::filesystem::path& file,
                                               std::error_code& error,
                                               const std::function<bool()>& keep_waiting = {}) {
    auto lock = platform::FileLock::acquire(file, error, keep_waiting);
    if (!lock) return std::nullopt;
    return PerchLock(std::move(*lock));
  }

 private:
  explicit PerchLock(platform::FileLock lock) : lock_(std::move(lock)) {}
  platform::FileLock lock_;
};

}  // namespace tool
