#include "perches/move_journal.h"

#include <algorithm>

#include "output.h"
#include "perches/directory_listing.h"
#include "platform/regular_file.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// Copies the file `from` to `to`, where nothing is, then removes `from`.
// A copy that fails removes itself, with the system's reason (a full disk
// is said to be full); when the removal of `from` fails the copy is removed
// again, and a copy that cannot be is added to `stranded`.
bool copy_then_remove(const fs::path& from, const fs::path& to, std::error_code& error,
                      std::vector<MoveJournal::Leftover>& stranded) {
  error = platform::copy_regular_file(from, to);
  if (error) return false;
  fs::remove(from, error);
  if (!error) return true;
  std::error_code cleanup;
  fs::remove(to, cleanup);
  if (cleanup) stranded.push_back({to, from, /*copy=*/true});
  return false;
}

// Puts the entry at `at` back to `belongs`, unless something took its place
// meanwhile.
bool put_back(const fs::path& at, const fs::path& belongs,
              std::vector<MoveJournal::Leftover>& stranded) {
  if (!is_absent(belongs)) return false;
  std::error_code error;
  fs::rename(at, belongs, error);
  if (!error) return true;
  if (error != std::errc::cross_device_link || is_directory_itself(at)) return false;
  error.clear();
  return copy_then_remove(at, belongs, error, stranded);
}

}  // namespace

bool MoveJournal::move(const fs::path& from, const fs::path& to, std::error_code& error) {
  fs::rename(from, to, error);
  if (!error) {
    steps_.push_back({Kind::moved, from, to});
    return true;
  }
  // Any other reason (no permission, an immutable file) would stop the
  // removal of a copy as well: nothing is copied then.
  if (error != std::errc::cross_device_link) return false;
  error.clear();
  if (!is_directory_itself(from)) {
    if (!copy_then_remove(from, to, error, stranded_copies_)) return false;
    steps_.push_back({Kind::moved, from, to});
    return true;
  }
  if (!fs::create_directory(to, error)) {
    if (!error) error = std::make_error_code(std::errc::file_exists);
    return false;
  }
  steps_.push_back({Kind::made_directory, to, {}});
  std::vector<fs::path> entries = list_directory(from, error);
  if (error) return false;
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    if (!move(entry, to / entry.filename(), error)) return false;
  }
  return true;
}

bool MoveJournal::remove_emptied(const fs::path& dir, std::error_code& error) {
  const std::vector<fs::path> entries = list_directory(dir, error);
  if (error) return false;
  for (const fs::path& entry : entries) {
    if (is_directory_itself(entry) && !remove_emptied(entry, error)) return false;
  }
  fs::remove(dir, error);
  if (error) return false;
  steps_.push_back({Kind::removed_directory, dir, {}});
  return true;
}

std::vector<MoveJournal::Leftover> MoveJournal::undo() {
  std::vector<Leftover> left = std::move(stranded_copies_);
  stranded_copies_.clear();
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    std::error_code error;
    switch (step->kind) {
      case Kind::removed_directory:
        fs::create_directory(step->from, error);
        break;
      case Kind::made_directory:
        // Emptied by the moves undone before; what stays in it is told.
        fs::remove(step->from, error);
        break;
      case Kind::moved:
        if (!put_back(step->to, step->from, left)) left.push_back({step->to, step->from});
        break;
    }
  }
  steps_.clear();
  return left;
}

std::string describe(const std::vector<MoveJournal::Leftover>& leftovers) {
  std::string words;
  for (const MoveJournal::Leftover& left : leftovers) {
    if (!words.empty()) words += "; ";
    words +=
        left.copy
            ? "a copy of " + printable_path(left.belongs) + " is left at " + printable_path(left.at)
            : printable_path(left.at) + " was not moved back to " + printable_path(left.belongs);
  }
  return words;
}

}  // namespace tool
