// The lock that every read-modify-write of a perch's record holds: an
// exclusive lock on the file ID.lock beside the perch directory ID. Beside,
// not inside, so that moving a perch directory (relocation) never moves a
// lock or has to move a directory with an open file in it, which Windows
// refuses. The operating system drops the lock when its holder ends, so a
// crashed process never leaves a perch locked.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "handoff/contract.h"
#include "platform/file_lock.h"

namespace tool {

inline constexpr std::string_view kLockFileSuffix = handoff::kLockFileSuffix;

// How long the tool waits for a perch's lock. Its holders keep it for a
// moment (a read-modify-write of a record); one that keeps it longer (a
// stuck or hostile process: anyone who may open the file may lock it) must
// not keep a command waiting for ever.
inline constexpr auto kLockPatience = std::chrono::seconds(5);

class PerchLock {
 public:
  // Waits until this process holds the lock of the perch `dir`, whose
  // parent directory must exist, at most kLockPatience, and, with
  // `keep_waiting`, no longer than it says (it is called between tries and
  // should pause briefly). Given up, `error` is `std::errc::timed_out`
  // (the patience ran out) or `operation_canceled` (`keep_waiting` said
  // stop).
  static std::optional<PerchLock> acquire(const std::filesystem::path& dir, std::error_code& error,
                                          const std::function<bool()>& keep_waiting = {}) {
    return acquire_file(lock_file_of(dir), error, keep_waiting);
  }

  // The same on the lock file `file`, wherever it is.
  static std::optional<PerchLock> acquire_file(const std::filesystem::path& file,
                                               std::error_code& error,
                                               const std::function<bool()>& keep_waiting = {});

  static std::filesystem::path lock_file_of(const std::filesystem::path& dir) {
    std::filesystem::path file = dir;
    file += kLockFileSuffix;
    return file;
  }

 private:
  explicit PerchLock(platform::FileLock lock) : lock_(std::move(lock)) {}
  platform::FileLock lock_;
};

// Why the lock of the perch `dir` was not taken, for a message: "cannot
// lock DIR: another process holds DIR.lock (gave up after 5 s)", or the
// system's reason.
std::string lock_failure(const std::filesystem::path& dir, const std::error_code& error);

}  // namespace tool
