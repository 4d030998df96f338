// What the skew faults do instead: each is a newer build that changed one
// thing of the handoff between versions on both of its sides, as a real
// release would, so that it agrees with itself and only an older build
// paired with it sees the change. Each rule keeps a one-line branch on the
// fault's knob (behaviour.h) that calls one of these.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "perches/perch_lock.h"
#include "platform/stop_signals.h"

namespace tool::faults {

// The handoff-child switch under the name the newer build gave it.
inline constexpr std::string_view kRenamedHandoffChild = "VESK_RELAYED_COPY";
// --setup as the newer build spells it.
inline constexpr std::string_view kSetupOption = "--setup";
inline constexpr std::string_view kRenamedSetupOption = "--reset-inbox";

// The newer build reads the switch by either name.
bool renamed_handoff_child_switch_on();

// The relay with the switch under its new name only: an older copy does
// not know it is a handoff child.
std::error_code relay_with_renamed_switch(const std::filesystem::path& copy,
                                          const std::vector<std::string>& args, int& exit_code,
                                          platform::StopSignals& stop);

// The root's arguments as it passes them to its copy: --setup spelt the new
// way, which an older copy refuses.
std::vector<std::string> with_setup_renamed(const std::vector<std::string>& args);

// The newer build parses either spelling: the new one is read as --setup.
void accept_renamed_setup(std::vector<std::string_view>& words);

// Perch `dir`'s lock where the newer build moved it, ID.perch.lock beside
// the perch, held while the pointer lives; null unless `moved`, or when it
// cannot be taken.
std::shared_ptr<PerchLock> moved_perch_lock(bool moved, const std::filesystem::path& dir,
                                            const std::function<bool()>& keep_waiting = {});

// Holds a claim's moment between the check for another listener and the
// registration open (under the claim's own lock), so that a poll of an
// older build, which locks the other file, meets it there every time.
void hold_claim_open();

}  // namespace tool::faults
