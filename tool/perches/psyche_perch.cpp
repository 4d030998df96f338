#include "perches/psyche_perch.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "output.h"
#include "perches/directory_listing.h"
#include "perches/move_journal.h"
#include "perches/perch.h"
#include "perches/perch_layout.h"
#include "perches/perch_lock.h"
#include "settings.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// A name beside `taken` that nothing uses yet: NAME.flat, NAME.flat.2, ...;
// or the first that cannot be looked at (too long, say), whose move then
// fails with the reason.
fs::path free_name_beside(const fs::path& taken) {
  fs::path candidate = taken;
  candidate += ".flat";
  for (int n = 2;; ++n) {
    std::error_code probe;
    const fs::file_type type = fs::symlink_status(candidate, probe).type();
    if (type == fs::file_type::not_found || type == fs::file_type::none) return candidate;
    candidate = taken;
    candidate += ".flat." + std::to_string(n);
  }
}

// The first symbolic link found at any depth below `dir` (which is no link
// itself), links not followed.
std::optional<fs::path> link_below(const fs::path& dir) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code probe;
    if (it->is_symlink(probe)) return it->path();
  }
  return std::nullopt;
}

// Why relocation must not touch the perch at `dir`: it, a directory between
// KIV_HOME and it, or anything below it is a symbolic link. Moving through
// one would take files from, or put them, wherever it points.
std::optional<std::string> link_in_perch(const fs::path& dir) {
  if (auto problem = link_problem(dir)) return problem;
  if (!is_directory_itself(dir)) return std::nullopt;
  if (auto link = link_below(dir)) {
    return printable_path(*link) +
           " is a symbolic link; the tool follows no link out of its data directory";
  }
  return std::nullopt;
}

// Moves every entry of `from` into `to`, in name order, recursing into
// directories that both hold. Counts what was moved and what was kept under
// another name.
bool merge_into(const fs::path& from, const fs::path& to, MoveJournal& journal, int& moved,
                int& renamed, std::error_code& error) {
  std::vector<fs::path> entries = list_directory(from, error);
  if (error) return false;
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    const fs::path target = to / entry.filename();
    if (is_absent(target)) {
      if (!journal.move(entry, target, error)) return false;
      ++moved;
    } else if (is_directory_itself(entry) && is_directory_itself(target)) {
      if (!merge_into(entry, target, journal, moved, renamed, error)) return false;
    } else {
      if (!journal.move(entry, free_name_beside(target), error)) return false;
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
  if (!is_directory_itself(flat)) return true;

  // A poll may be listening on the flat perch: moving it would pull the
  // perch from under it, and its messages would go nowhere.
  const auto lock = PerchLock::acquire(flat, error);
  if (!lock) {
    report = lock_failure(flat, error);
    return false;
  }
  const RecordRead read = read_record(flat);
  if (read.state == RecordRead::State::ok && record_pid(read.record) &&
      record_process_running(read.record)) {
    report = "legacy psyche perch " + printable_path(flat) + " is held by process " +
             std::to_string(*record_pid(read.record)) + "; nothing moved";
    return false;
  }
  // Links anywhere in either perch: moving through one would take files
  // from, or put them, outside the data directory.
  for (const auto& [place, perch] :
       {std::pair{"legacy psyche perch", &flat}, std::pair{"psyche perch", &nested}}) {
    if (auto problem = link_in_perch(*perch)) {
      report = std::string(place) + ": " + *problem + "; nothing moved";
      return false;
    }
  }

  fs::create_directories(nested.parent_path(), error);
  if (error) {
    report = "cannot create " + printable_path(nested.parent_path()) + ": " + error.message();
    return false;
  }
  // Every step is journaled: a relocation that fails midway, even at the
  // removal of the emptied legacy perch, puts back what it moved, so that
  // trying again finds both perches as they were.
  MoveJournal journal;
  const bool into_empty_place = is_absent(nested);
  int moved = 0;
  int renamed = 0;
  const bool done = into_empty_place ? journal.move(flat, nested, error)
                                     : merge_into(flat, nested, journal, moved, renamed, error);
  const bool emptied = done && (is_absent(flat) || journal.remove_emptied(flat, error));
  if (!emptied) {
    report = done ? "cannot remove the emptied legacy psyche perch " + printable_path(flat)
             : into_empty_place
                 ? "cannot move " + printable_path(flat) + " to " + printable_path(nested)
                 : "cannot merge " + printable_path(flat) + " into " + printable_path(nested);
    report += ": " + error.message();
    const std::vector<MoveJournal::Leftover> left = journal.undo();
    report += left.empty() ? "; the legacy perch is left in place as it was"
                           : "; could not put everything back: " + describe(left);
    return false;
  }
  if (into_empty_place) {
    report = "moved legacy psyche perch " + printable_path(flat) + " to " + printable_path(nested);
  } else {
    report = "merged legacy psyche perch " + printable_path(flat) + " into " +
             printable_path(nested) + ": " + std::to_string(moved) + " entries moved, " +
             std::to_string(renamed) + " kept beside a newer one with the suffix .flat";
  }
  return true;
}

bool NestedPsyche::prepare(std::string_view agent_id, const nlohmann::json& record,
                           std::string& report, std::string& error) {
  return relocate_flat_psyche(agent_id, report) &&
         lay_out_locked_perch(nested_psyche_dir(agent_id), &record, error);
}

}  // namespace tool
