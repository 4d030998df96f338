#include "perches/psyche_perch.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "output.h"
#include "perches/directory_listing.h"
#include "perches/perch.h"
#include "perches/perch_layout.h"
#include "perches/perch_lock.h"
#include "settings.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// Rename, or copy and remove where a rename cannot be done (another
// device); a copy that fails is removed again.
bool move_entry(const fs::path& from, const fs::path& to, std::error_code& error) {
  fs::rename(from, to, error);
  if (!error) return true;
  error.clear();
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) {
    std::error_code cleanup;
    fs::remove_all(to, cleanup);
    return false;
  }
  fs::remove_all(from, error);
  return !error;
}

bool is_directory_itself(const fs::path& path) {
  std::error_code probe;
  return fs::symlink_status(path, probe).type() == fs::file_type::directory;
}

bool is_absent(const fs::path& path) {
  std::error_code probe;
  return fs::symlink_status(path, probe).type() == fs::file_type::not_found;
}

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
    return printable(link->string()) +
           " is a symbolic link; the tool follows no link out of its data directory";
  }
  return std::nullopt;
}

// The moves a merge made, so that a merge that fails midway can put every
// entry back where it was.
struct MoveJournal {
  std::vector<std::pair<fs::path, fs::path>> moves;  // from, to

  bool move(const fs::path& from, const fs::path& to, std::error_code& error) {
    if (!move_entry(from, to, error)) return false;
    moves.emplace_back(from, to);
    return true;
  }
  // Undoes the moves, latest first; the entries it could not put back.
  std::vector<fs::path> undo() {
    std::vector<fs::path> stranded;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
      std::error_code error;
      if (!move_entry(it->second, it->first, error)) stranded.push_back(it->second);
    }
    moves.clear();
    return stranded;
  }
};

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

// Removes `dir` and the directories below it once a merge emptied them;
// anything that arrived meanwhile is kept, and the removal fails.
bool remove_emptied(const fs::path& dir, std::error_code& error) {
  for (const fs::path& entry : list_directory(dir, error)) {
    if (is_directory_itself(entry) && !remove_emptied(entry, error)) return false;
  }
  if (error) return false;
  return fs::remove(dir, error);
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
    report = "cannot create " + nested.parent_path().string() + ": " + error.message();
    return false;
  }
  if (is_absent(nested)) {
    if (!move_entry(flat, nested, error)) {
      report = "cannot move " + flat.string() + " to " + nested.string() + ": " + error.message();
      return false;
    }
    report = "moved legacy psyche perch " + flat.string() + " to " + nested.string();
    return true;
  }

  MoveJournal journal;
  int moved = 0;
  int renamed = 0;
  if (!merge_into(flat, nested, journal, moved, renamed, error)) {
    report = "cannot merge " + flat.string() + " into " + nested.string() + ": " + error.message();
    const std::vector<fs::path> stranded = journal.undo();
    if (stranded.empty()) {
      report += "; the legacy perch is left in place as it was";
    } else {
      report += "; could not move back " + std::to_string(stranded.size()) +
                " entries, the first " + stranded.front().string();
    }
    return false;
  }
  report = "merged legacy psyche perch " + flat.string() + " into " + nested.string() + ": " +
           std::to_string(moved) + " entries moved, " + std::to_string(renamed) +
           " kept beside a newer one with the suffix .flat";
  if (!remove_emptied(flat, error)) {
    report += "; could not remove the emptied legacy perch: " + error.message();
    return false;
  }
  return true;
}

bool NestedPsyche::prepare(std::string_view agent_id, const nlohmann::json& record,
                           std::string& report, std::string& error) {
  return relocate_flat_psyche(agent_id, report) &&
         lay_out_locked_perch(nested_psyche_dir(agent_id), &record, error);
}

}  // namespace tool
