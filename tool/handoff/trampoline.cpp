#include "handoff/trampoline.h"

#include <iostream>

#include "handoff/contract.h"
#include "handoff/pending_handoff.h"
#include "platform/process_handover.h"
#include "settings.h"

namespace tool {
namespace {

// Launches the copy; where the process cannot be replaced, the copy's exit
// code.
std::optional<int> launch(const std::filesystem::path& target, const std::vector<std::string>& args,
                          const Behaviour& behaviour) {
  switch (behaviour.trampoline_launch_fails) {
    case LaunchFailure::exec:
      std::cerr << handoff::kTrampolineExecFailed << ": deliberate fault\n";
      return std::nullopt;
    case LaunchFailure::spawn:
      std::cerr << handoff::kTrampolineSpawnFailed << ": deliberate fault\n";
      return std::nullopt;
    case LaunchFailure::none:
      break;
  }
  // The copy runs with the guard on, so that it cannot hand off again.
  const platform::EnvAdditions guard = {
      {std::string(handoff::kTrampolineGuard), std::string(handoff::kSwitchOn)}};
  if constexpr (platform::kCanReplaceProcess) {
    const std::error_code error = platform::replace_process(target, args, guard);
    std::cerr << handoff::kTrampolineExecFailed << ": " << error.message() << std::endl;
  } else {
    int exit_code = 0;
    const std::error_code error = platform::run_sharing_stdio(target, args, guard, exit_code);
    if (!error) return exit_code;
    std::cerr << handoff::kTrampolineSpawnFailed << ": " << error.message() << std::endl;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> trampoline_if_pending(const std::vector<std::string>& args,
                                         const Behaviour& behaviour, Output& out) {
  if (switch_on(handoff::kTrampolineGuard) && !behaviour.trampoline_ignores_guard) {
    out.quiet(Quiet::trampoline_guarded, {});
    return std::nullopt;
  }
  const auto target = HandoffWatch(behaviour, out).look_up();
  if (!target) {
    out.quiet(Quiet::no_copy_to_hand_off_to, {});
    return std::nullopt;
  }
  const std::string path = target->string();
  out.marker(Marker::trampoline, {.target = path});
  return launch(*target, args, behaviour);
}

}  // namespace tool
