// A perch's lock held by the suite, as another build of the tool holds it
// while it claims the perch: `veskery/ID.lock` beside the perch directory
// ID (flock on POSIX, LockFileEx on Windows).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/file_lock.h"

namespace scenarios {

// How long the suite holds a lock before it lets go or asks the waiting
// tool to stop: a tool that went around the lock has claimed the perch by
// then.
inline constexpr std::chrono::milliseconds kHeldFor{1500};

// The lock file of the perch directory `perch`.
std::filesystem::path perch_lock_file(const std::filesystem::path& perch);

// Locks the perch `perch` (making its parent directory) until the result
// is let go. Fails the scenario when it cannot.
std::optional<platform::FileLock> hold_perch_lock(const std::filesystem::path& perch);

}  // namespace scenarios
