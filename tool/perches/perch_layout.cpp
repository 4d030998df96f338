#include "perches/perch_layout.h"

#include <fstream>

#include "perches/perch.h"

namespace tool {

namespace fs = std::filesystem;

std::optional<PerchLock> lock_perch(const fs::path& dir, std::string& error) {
  std::error_code lock_error;
  auto lock = PerchLock::acquire(dir, lock_error);
  if (!lock) error = "cannot lock " + dir.string() + ": " + lock_error.message();
  return lock;
}

bool lay_out_perch(const fs::path& dir, const nlohmann::json* record, std::string& error) {
  std::error_code fs_error;
  fs::create_directories(dir / kInboxDirName, fs_error);
  if (fs_error) {
    error = "cannot create " + (dir / kInboxDirName).string() + ": " + fs_error.message();
    return false;
  }
  if (!fs::exists(dir / kReadyFileName, fs_error)) {
    std::ofstream ready(dir / kReadyFileName, std::ios::binary);
    if (!ready) {
      error = "cannot create " + (dir / kReadyFileName).string();
      return false;
    }
  }
  if (!record || fs::exists(dir / kRecordFileName, fs_error)) return true;
  return write_record(dir, *record, error);
}

bool lay_out_locked_perch(const fs::path& dir, const nlohmann::json* record, std::string& error) {
  std::error_code fs_error;
  fs::create_directories(dir.parent_path(), fs_error);
  const auto lock = lock_perch(dir, error);
  return lock && lay_out_perch(dir, record, error);
}

}  // namespace tool
