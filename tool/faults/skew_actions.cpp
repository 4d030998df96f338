/*
 * Plays both sides of a renamed handoff: the child switch and the setup option go out under new
 * names, and matching helpers read the new names back. Apart from these, one helper takes a second
 * lock file and one merely pauses.
 */
#include "faults/skew_actions.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/process_handover.h"
#include "settings.h"

namespace tool::faults {

bool renamed_handoff_child_switch_on() {
  return switch_on(kRenamedHandoffChild);
}

std::error_code relay_with_renamed_switch(const std::filesystem::path& copy,
                                          const std::vector<std::string>& args, int& exit_code,
                                          platform::StopSignals& stop) {
  const platform::EnvAdditions renamed = {{std::string(kRenamedHandoffChild), "1"}};
  return platform::run_sharing_stdio(copy, args, renamed, exit_code, &stop);
}

std::vector<std::string> with_setup_renamed(const std::vector<std::string>& args) {
  std::vector<std::string> renamed = args;
  // Whole arguments are compared, so "--setup" changes wherever it stands while "--setup=x" would
  // not.
  std::replace(renamed.begin(), renamed.end(), std::string(kSetupOption),
               std::string(kRenamedSetupOption));
  return renamed;
}

void accept_renamed_setup(std::vector<std::string_view>& words) {
  // The views stored here point into a constant string, so they stay valid however long `words`
  // lives.
  std::replace(words.begin(), words.end(), kRenamedSetupOption, kSetupOption);
}

std::shared_ptr<PerchLock> moved_perch_lock(bool moved, const std::filesystem::path& dir,
                                            const std::function<bool()>& keep_waiting) {
  if (!moved) return nullptr;
  std::filesystem::path file = dir;
  // Appends to the last component without a separator: "perches/ab" becomes
  // "perches/ab.perch.lock", a sibling of the directory.
  file += ".perch.lock";
  std::error_code error;
  auto lock = PerchLock::acquire_file(file, error, keep_waiting);
  return lock ? std::make_shared<PerchLock>(std::move(*lock)) : nullptr;
}

void hold_claim_open() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace tool::faults
