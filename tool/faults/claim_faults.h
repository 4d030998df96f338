// The actions of the deliberate faults in a poll's claim on its perch.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

namespace tool {

// Whether the process the record names still exists in the process table,
// ended or not: a zombie that its parent has not reaped yet counts (POSIX;
// false on Windows).
bool holder_not_reaped(const nlohmann::json& record);

// Writes the record of perch `dir` again over itself, in place: the file is
// truncated, then written, so a reader in between finds it empty.
void rewrite_record_in_place(const std::filesystem::path& dir);

// A perch's lock as a careless tool takes it: the lock file beside perch
// `dir` is opened and locked without a look at whether it is still the file
// of that name, and deleted as the lock is let go. A poll that waited for
// the deleted file then holds a lock no one else sees, while the next one
// locks a new file. Held from construction to destruction when `taken`
// (POSIX); nothing otherwise.
class LockDeletedAfterUse {
 public:
  LockDeletedAfterUse(const std::filesystem::path& dir, bool taken);
  ~LockDeletedAfterUse();
  LockDeletedAfterUse(const LockDeletedAfterUse&) = delete;
  LockDeletedAfterUse& operator=(const LockDeletedAfterUse&) = delete;

  explicit operator bool() const { return taken_; }

 private:
  std::filesystem::path file_;
  bool taken_ = false;
  int fd_ = -1;
};

}  // namespace tool
