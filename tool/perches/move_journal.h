// The moves of a relocation, each of which can be undone, so that one that
// fails midway puts everything back where it was and leaves no copy.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tool {

class MoveJournal {
 public:
  // What stays where it does not belong after a failed undo: the entry
  // moved from `belongs` to `at`, or (`copy`) a copy of `belongs` at `at`
  // beside the original.
  struct Leftover {
    std::filesystem::path at;
    std::filesystem::path belongs;
    bool copy = false;
  };

  // Moves `from` to `to`, where nothing is: a rename, or where none can be
  // done (another device), a copy of each file that then removes the
  // original, a directory made anew and filled entry by entry (its emptied
  // source stays, for remove_emptied). Only a rename that fails for another
  // reason fails: nothing is copied then. False with `error` saying why;
  // what it did before failing stays in the journal, to be undone.
  bool move(const std::filesystem::path& from, const std::filesystem::path& to,
            std::error_code& error);

  // Removes `dir` and the directories below it once moves emptied them;
  // anything that arrived meanwhile is kept, and the removal fails.
  bool remove_emptied(const std::filesystem::path& dir, std::error_code& error);

  // Undoes every step, latest first, and forgets them; what it could not
  // put back, and the copies of failed moves it could not remove, in the
  // order they were made.
  std::vector<Leftover> undo();

 private:
  enum class Kind { moved, made_directory, removed_directory };
  struct Step {
    Kind kind;
    std::filesystem::path from;  // the moved entry's old place, or the directory
    std::filesystem::path to;    // the moved entry's new place
  };
  std::vector<Step> steps_;
  std::vector<Leftover> stranded_copies_;
};

// `leftovers` in words, each path as printable_path() shows it: "A was not
// moved back to B; a copy of C is left at D".
std::string describe(const std::vector<MoveJournal::Leftover>& leftovers);

}  // namespace tool
