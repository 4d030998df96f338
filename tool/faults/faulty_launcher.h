// A decorator of the launcher for the deliberate faults that start a newer
// copy wrongly: the start-up handoff fails, or the relay loses what the copy
// writes, or leaves it running or unwaited for when the chain root is
// stopped.
#pragma once

#include <cstdint>

#include "handoff/launcher.h"

namespace tool {

enum class LauncherFault : std::uint8_t {
  none,
  exec_fails,                  // replacing the process fails
  spawn_fails,                 // starting the copy fails
  relay_drops_output,          // the root's stdout, shared with the copy, goes nowhere
  relay_abandons_copy,         // POSIX: a stopped root ends at once, leaving the copy running
  relay_leaves_copy_unwaited,  // POSIX: a stopped root passes the stop on, then ends at once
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
