/*
 * Prepares an agent's psyche perch, which can lie in a flat or a nested directory, and gets one
 * step of that work wrong under the configured fault. A case either lays out the perch itself or
 * changes the disk around the inner prepare. fs_error keeps failing filesystem calls from throwing
 * and does not decide the result.
 */
#include "faults/faulty_psyche.h"

#include "perches/perch_layout.h"
#include "perches/perch_lock.h"

namespace tool {

namespace fs = std::filesystem;

bool FaultyPsyche::prepare(std::string_view agent_id, const nlohmann::json& record,
                           std::string& report, std::string& error) {
  const fs::path flat = flat_psyche_dir(agent_id);
  const fs::path nested = nested_psyche_dir(agent_id);
  std::error_code fs_error;
  switch (fault_) {
    case PsycheFault::none:
      break;
    case PsycheFault::flat_only:
      // The layout is tried only after the relocation has succeeded.
      return relocate_flat_psyche(agent_id, report) && lay_out_locked_perch(flat, &record, error);
    case PsycheFault::nested_and_flat:
      return inner_.prepare(agent_id, record, report, error) &&
             lay_out_locked_perch(flat, &record, error);
    case PsycheFault::relocation_copies:
      if (fs::is_directory(flat, fs_error)) {
        fs::create_directories(nested.parent_path(), fs_error);
        fs::copy(flat, nested, fs::copy_options::recursive, fs_error);
      }
      return lay_out_locked_perch(nested, &record, error);
    case PsycheFault::relocation_discards: {
      // The flat perch's record goes with it, and no other takes its place.
      const bool had_flat = fs::is_directory(flat, fs_error);
      // Has to come after the look above, which would otherwise find no flat directory.
      fs::remove_all(flat, fs_error);
      return lay_out_locked_perch(nested, had_flat ? nullptr : &record, error);
    }
    case PsycheFault::relocation_keeps_inbox_beside:
      // Needs both inboxes; the flat one then lies beside the nested one before the inner prepare
      // runs.
      if (fs::is_directory(flat / "inbox", fs_error) &&
          fs::is_directory(nested / "inbox", fs_error))
        fs::rename(flat / "inbox", nested / "inbox.flat", fs_error);
      break;
    case PsycheFault::relocation_removes_flat_lock:
      fs::remove(PerchLock::lock_file_of(flat), fs_error);
      break;
    case PsycheFault::failure_removes_psyche_perch:
      if (inner_.prepare(agent_id, record, report, error)) return true;
      // Takes the whole nested directory, including what it held before this call.
      fs::remove_all(nested, fs_error);
      return false;
  }
  return inner_.prepare(agent_id, record, report, error);
}

}  // namespace tool
