/*
 * Builds a perch's lock path and takes that lock in the suite's own process, handing ownership to
 * the caller.
 */
#include "extended_scenarios/perch_locks.h"

#include <string>
#include <system_error>

#include "checks/check.h"
#include "fixtures/file_steps.h"
#include "handoff/contract.h"

namespace scenarios {

std::filesystem::path perch_lock_file(const std::filesystem::path& perch) {
  // Appended as text, not with `/`, so the file lands beside the perch directory, not inside it.
  return std::filesystem::path(perch.string() + std::string(handoff::kLockFileSuffix));
}

std::optional<platform::FileLock> hold_perch_lock(const std::filesystem::path& perch) {
  // Only the parent is made; the perch itself may still be absent.
  fixtures::create_directories(perch.parent_path());
  std::error_code error;
  std::optional<platform::FileLock> lock =
      platform::FileLock::acquire(perch_lock_file(perch), error);
  suite::check_step(error, "failed to lock " + perch_lock_file(perch).string());
  return lock;
}

}  // namespace scenarios
