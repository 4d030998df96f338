#include "perches/psyche_perch.h"

#include "perches/directory_listing.h"
#include "perches/perch.h"
#include "perches/perch_layout.h"
#include "perches/perch_lock.h"
#include "settings.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// Rename, or copy and remove where a rename cannot be done (another device).
bool move_entry(const fs::path& from, const fs::path& to, std::error_code& error) {
  fs::rename(from, to, error);
  if (!error) return true;
  error.clear();
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) return false;
  fs::remove_all(from, error);
  return !error;
}

// A name beside `taken` that nothing uses yet: NAME.flat, NAME.flat.2, ...
fs::path free_name_beside(const fs::path& taken) {
  fs::path candidate = taken;
  candidate += ".flat";
  std::error_code error;
  for (int n = 2; fs::exists(candidate, error); ++n) {
    candidate = taken;
    candidate += ".flat." + std::to_string(n);
  }
  return candidate;
}

// Moves every entry of `from` into `to`, recursing into directories that
// both hold. Counts what was moved and what was kept under another name.
bool merge_into(const fs::path& from, const fs::path& to, int& moved, int& renamed,
                std::error_code& error) {
  const std::vector<fs::path> entries = list_directory(from, error);
  if (error) return false;
  for (const fs::path& entry : entries) {
    const fs::path target = to / entry.filename();
    std::error_code probe;
    if (!fs::exists(target, probe)) {
      if (!move_entry(entry, target, error)) return false;
      ++moved;
    } else if (fs::is_directory(entry, probe) && fs::is_directory(target, probe)) {
      if (!merge_into(entry, target, moved, renamed, error)) return false;
    } else {
      if (!move_entry(entry, free_name_beside(target), error)) return false;
      ++renamed;
    }
  }
  return true;
}

}  // namespace

fs::path nested_psyche_dir(std::string_view agent_id) {
  const std::string id(agent_id);
  return perches_dir() / id / "nested" / (id + "-psyche");
}

fs::path flat_psyche_dir(std::string_view agent_id) {
  return perches_dir() / (std::string(agent_id) + "-psyche");
}

bool relocate_flat_psyche(std::string_view agent_id, std::string& report) {
  const fs::path flat = flat_psyche_dir(agent_id);
  const fs::path nested = nested_psyche_dir(agent_id);
  std::error_code error;
  // Emptying a linked directory into the data directory would take the
  // user's files from wherever the link points.
  if (auto problem = link_problem(flat)) {
    report = "legacy psyche perch: " + *problem + "; nothing moved";
    return false;
  }
  if (!fs::is_directory(flat, error)) return true;

  // A poll may be listening on the flat perch: moving it would pull the
  // perch from under it, and its messages would go nowhere.
  const auto lock = PerchLock::acquire(flat, error);
  if (!lock) {
    report = "cannot lock " + flat.string() + ": " + error.message();
    return false;
  }
  const RecordRead read = read_record(flat);
  if (read.state == RecordRead::State::ok && record_pid(read.record) &&
      record_process_running(read.record)) {
    report = "legacy psyche perch " + flat.string() + " is held by process " +
             std::to_string(*record_pid(read.record)) + "; nothing moved";
    return false;
  }

  fs::create_directories(nested.parent_path(), error);
  if (error) {
    report = "cannot create " + nested.parent_path().string() + ": " + error.message();
    return false;
  }
  if (!fs::exists(nested, error)) {
    if (!move_entry(flat, nested, error)) {
      report = "cannot move " + flat.string() + " to " + nested.string() + ": " + error.message();
      return false;
    }
    report = "moved legacy psyche perch " + flat.string() + " to " + nested.string();
    return true;
  }

  int moved = 0;
  int renamed = 0;
  if (!merge_into(flat, nested, moved, renamed, error)) {
    report = "cannot merge " + flat.string() + " into " + nested.string() + ": " + error.message() +
             "; the legacy perch is left in place";
    return false;
  }
  fs::remove_all(flat, error);
  report = "merged legacy psyche perch " + flat.string() + " into " + nested.string() + ": " +
           std::to_string(moved) + " entries moved, " + std::to_string(renamed) +
           " kept beside a newer one with the suffix .flat";
  if (error) report += "; could not remove the emptied legacy perch: " + error.message();
  return !error;
}

bool NestedPsyche::prepare(std::string_view agent_id, const nlohmann::json& record,
                           std::string& report, std::string& error) {
  return relocate_flat_psyche(agent_id, report) &&
         lay_out_locked_perch(nested_psyche_dir(agent_id), &record, error);
}

}  // namespace tool
