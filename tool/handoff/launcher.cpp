/*
 * Starts another copy with one added environment variable that tells it its role: the guard for
 * hand_over, the child switch for relay. hand_over reports a failure itself and returns nullopt,
 * while relay leaves the error to its caller.
 */
#include "handoff/launcher.h"

#include <iostream>

#include "handoff/contract.h"
#include "platform/process_handover.h"

namespace tool {

platform::EnvAdditions trampoline_copy_environment() {
  return {{std::string(handoff::kTrampolineGuard), std::string(handoff::kSwitchOn)}};
}

platform::EnvAdditions handoff_child_environment() {
  return {{std::string(handoff::kHandoffChild), std::string(handoff::kSwitchOn)}};
}

std::optional<int> SystemLauncher::hand_over(const std::filesystem::path& copy,
                                             const std::vector<std::string>& args) {
  if constexpr (platform::kCanReplaceProcess) {
    // On success this call does not return, because the process has become the copy; reaching the
    // next line means it failed.
    const std::error_code error =
        platform::replace_process(copy, args, trampoline_copy_environment());
    std::cerr << handoff::kTrampolineExecFailed << ": " << error.message() << std::endl;
  } else {
    int exit_code = 0;
    const std::error_code error =
        platform::run_sharing_stdio(copy, args, trampoline_copy_environment(), exit_code);
    // A nonzero exit code of the copy is its result, not a failure to start, and is passed on as
    // it is.
    if (!error) return exit_code;
    std::cerr << handoff::kTrampolineSpawnFailed << ": " << error.message() << std::endl;
  }
  return std::nullopt;
}

std::error_code SystemLauncher::relay(const std::filesystem::path& copy,
                                      const std::vector<std::string>& args, int& exit_code,
                                      platform::StopSignals& stop) {
  return platform::run_sharing_stdio(copy, args, handoff_child_environment(), exit_code, &stop);
}

}  // namespace tool
