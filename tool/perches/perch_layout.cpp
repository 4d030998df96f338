/*
 * Takes a perch's lock and fills in what its directory lacks, keeping an inbox and a record that
 * are already there. A path through a symbolic link is turned away before its lock file is
 * touched.
 */
#include "perches/perch_layout.h"

#include "perches/perch.h"

namespace tool {

namespace fs = std::filesystem;

std::optional<PerchLock> lock_perch(const fs::path& dir, std::string& error,
                                    const std::function<bool()>& keep_waiting) {
  if (auto problem = link_problem(dir)) {
    error = *problem;
    return std::nullopt;
  }
  std::error_code lock_error;
  auto lock = PerchLock::acquire(dir, lock_error, keep_waiting);
  if (!lock) error = lock_failure(dir, lock_error);
  return lock;
}

bool lay_out_perch(const fs::path& dir, const nlohmann::json* record, std::string& error) {
  if (!lay_out_perch_files(dir, /*reset_inbox=*/false, error)) return false;
  std::error_code probe;
  // symlink_status follows no link, so even a dangling link named info.json counts as a record and
  // is left alone.
  if (!record || fs::exists(fs::symlink_status(dir / kRecordFileName, probe))) return true;
  return write_record(dir, *record, error);
}

bool lay_out_locked_perch(const fs::path& dir, const nlohmann::json* record, std::string& error) {
  std::error_code fs_error;
  // The lock file lies beside dir, so the parent must exist before the lock is tried.
  fs::create_directories(dir.parent_path(), fs_error);
  const auto lock = lock_perch(dir, error);
  return lock && lay_out_perch(dir, record, error);
}

}  // namespace tool
