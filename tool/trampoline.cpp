#include "trampoline.h"

#include <iostream>

#include "environment.h"
#include "handoff/contract.h"
#include "launch.h"
#include "pending_handoff.h"

namespace tool {

std::optional<int> trampoline_if_pending(const std::vector<std::string>& args) {
  if (switch_on(handoff::kTrampolineGuard)) return std::nullopt;
  const auto target = pending_handoff_target();
  if (!target) return std::nullopt;

  std::cerr << handoff::kTrampolineMarker << ' ' << target->string() << std::endl;
  // The copy runs with the guard on, so that it cannot hand off again.
  const EnvSetting guard{handoff::kTrampolineGuard, handoff::kSwitchOn};
  if constexpr (kCanReplaceProcess) {
    const std::error_code error = replace_process(*target, args, guard);
    std::cerr << handoff::kTrampolineExecFailed << ": " << error.message() << std::endl;
  } else {
    int exit_code = 0;
    const std::error_code error = run_sharing_stdio(*target, args, guard, exit_code);
    if (!error) return exit_code;
    std::cerr << handoff::kTrampolineSpawnFailed << ": " << error.message() << std::endl;
  }
  return std::nullopt;
}

}  // namespace tool
