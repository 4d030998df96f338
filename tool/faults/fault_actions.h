// What the deliberate faults that change a rule's own decision do instead:
// each rule keeps a one-line branch on its knob (behaviour.h) that calls one
// of these.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/model.h"
#include "perches/perch_lock.h"

namespace tool::faults {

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

// What the chain root's set-up does to the inbox, run again.
void empty_inbox(const std::filesystem::path& inbox);

// Starts `vesk poll ID-daemon listen --pulse-interval 30`, detached from this
// process, to outlive it. Best effort; a failure is ignored.
void leave_daemon(const std::string& id);

}  // namespace tool::faults
