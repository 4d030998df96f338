// A decorator of the launcher for the deliberate faults that start a newer
// copy wrongly: the start-up handoff fails, or the relay loses what the copy
// writes or what it should receive (the root's options, its environment),
// or leaves it running or unwaited for, or waited for without a bound, when
// the chain root is stopped.
#pragma once

#include <cstdint>

#include "handoff/launcher.h"

namespace tool {

enum class LauncherFault : std::uint8_t {
  none,
  exec_fails,                     // replacing the process fails
  spawn_fails,                    // starting the copy fails
  relay_drops_output,             // the root's stdout, shared with the copy, goes nowhere
  relay_drops_errors,             // the same with stderr
  relay_without_child_switch,     // the copy runs without VESK_HANDOFF_CHILD=1
  relay_abandons_copy,            // POSIX: a stopped root ends at once, leaving the copy running
  relay_leaves_copy_unwaited,     // POSIX: a stopped root passes the stop on, then ends at once
  relay_waits_without_bound,      // POSIX: a stopped root waits as long as its copy takes
  relay_passes_on_sigterm_only,   // POSIX: SIGINT and SIGHUP end the root, leaving the copy
  relay_drops_options,            // the copy gets `poll ID listen` and nothing after it
  relay_fresh_environment,        // the copy gets no KIV_HOME and no VESK_SESSION_ID
  relay_takes_killed_copy_for_0,  // a copy that died of a signal unasked ends the root with 0
};

class FaultyLauncher final : public Launcher {
 public:
  FaultyLauncher(Launcher& inner, LauncherFault fault) : inner_(inner), fault_(fault) {}

  std::optional<int> hand_over(const std::filesystem::path& copy,
                               const std::vector<std::string>& args) override;
  std::error_code relay(const std::filesystem::path& copy, const std::vector<std::string>& args,
                        int& exit_code, platform::StopSignals& stop) override;

 private:
  Launcher& inner_;
  LauncherFault fault_;
};

}  // namespace tool
