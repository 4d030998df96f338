// What the deliberate faults that change a rule's own decision do instead:
// each rule keeps a one-line branch on its knob (behaviour.h) that calls one
// of these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/model.h"
#include "perches/perch_lock.h"

namespace tool::faults {

// `bytes` bytes on `stream`, for a tool whose output has no bound.
void flood(std::ostream& stream, std::uint64_t bytes);

// Words on stderr where the correct tool says nothing.
void say(std::string_view words);

// A handoff child that hangs where it would bubble up.
[[noreturn]] void hang();

// --once delivers a message that was waiting and deletes it; the poll's
// exit code when it ends there.
std::optional<int> consume_a_waiting_message(const cli::commands::Poll& options,
                                             const std::filesystem::path& inbox);

// Gives the perch's lock back between the duplicate check and the
// registration, and waits long enough for polls started together all to
// pass the check.
void release_between_check_and_write(std::optional<PerchLock>& lock);

// Writes the record of perch `dir` again over itself, in place: the file is
// truncated, then written in two halves, as a writer that the system pauses
// midway would, so that a reader in between finds it empty or cut. The
// pauses are long enough for any reader that looks while claims happen.
void rewrite_record_in_place(const std::filesystem::path& dir);

// From here on SIGTERM and SIGHUP are ignored: only SIGINT ends the poll on
// its normal path (POSIX; nothing on Windows).
void ignore_sigterm_and_sighup();

// Gives the perch `dir` back as the poll would at its end, while the poll
// goes on: another listener may claim it before the copy does.
void give_perch_back_early(const std::filesystem::path& dir);

// A perch's lock as a careless tool takes it: the lock file beside perch
// `dir` is opened and locked without a look at whether it is still the file
// of that name, and deleted as the lock is let go. A poll that waited for
// the deleted file then holds a lock no one else sees, while the next one
// locks a new file. Held from construction to destruction (POSIX; nothing
// on Windows).
class LockDeletedAfterUse {
 public:
  explicit LockDeletedAfterUse(const std::filesystem::path& dir);
  ~LockDeletedAfterUse();
  LockDeletedAfterUse(const LockDeletedAfterUse&) = delete;
  LockDeletedAfterUse& operator=(const LockDeletedAfterUse&) = delete;

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

// A careless lock of perch `dir`, held while the pointer lives; null unless
// `taken`.
std::shared_ptr<LockDeletedAfterUse> careless_lock(bool taken, const std::filesystem::path& dir);

// What the chain root's set-up does to the inbox, run again.
void empty_inbox(const std::filesystem::path& inbox);

// Starts `vesk poll ID-daemon listen --pulse-interval 30`, detached from this
// process, to outlive it. Best effort; a failure is ignored.
void leave_daemon(const std::string& id);

}  // namespace tool::faults
