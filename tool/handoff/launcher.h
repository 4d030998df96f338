// Starting a newer copy of the tool: the start-up handoff and a chain root's
// relay. SystemLauncher starts it as the tool should; the deliberate faults
// decorate it (faults/faulty_launcher.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/child_environment.h"
#include "platform/stop_signals.h"

namespace tool {

// What a copy started at start-up runs with: the guard on, so that it
// cannot hand off again.
platform::EnvAdditions trampoline_copy_environment();
// What a relayed copy runs with: it knows itself as a handoff child.
platform::EnvAdditions handoff_child_environment();

class Launcher {
 public:
  virtual ~Launcher() = default;

  // The start-up handoff: replaces this process with `copy` where the
  // platform can, else runs `copy` on our standard streams and gives its
  // exit code. A failure is said on stderr with its marker; nullopt then,
  // and the command runs here.
  virtual std::optional<int> hand_over(const std::filesystem::path& copy,
                                       const std::vector<std::string>& args) = 0;

  // The relay: runs `copy` as a handoff child on our standard streams and
  // waits for it, passing a request to stop on.
  virtual std::error_code relay(const std::filesystem::path& copy,
                                const std::vector<std::string>& args, int& exit_code,
                                platform::StopSignals& stop) = 0;
};

class SystemLauncher final : public Launcher {
 public:
  std::optional<int> hand_over(const std::filesystem::path& copy,
                               const std::vector<std::string>& args) override;
  std::error_code relay(const std::filesystem::path& copy, const std::vector<std::string>& args,
                        int& exit_code, platform::StopSignals& stop) override;
};

}  // namespace tool
