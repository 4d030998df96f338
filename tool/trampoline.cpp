/*
 * Hands a start over to another copy of the tool when a handoff is pending. The guard is checked
 * first, then the lookup, and only a found target leads to the marker line and the launch. An exit
 * code comes back only where the copy ran as a separate process; nullopt means there is none to
 * pass on. Deliberate faults can alter each stage.
 */
#include "trampoline.h"

#include <iostream>

#include "environment.h"
#include "faults.h"
#include "handoff/contract.h"
#include "launch.h"
#include "pending_handoff.h"

namespace tool {
namespace {

// Deliberate faults of a start that does not hand off.
void report_no_handoff(NoHandoff reason) {
  // Without one of these faults switched on, nothing is printed, whatever the reason.
  if (reason == NoHandoff::missing_manifest &&
      fault_is(Fault::trampoline_word_for_missing_manifest)) {
    std::cerr << "no plugin manifest: trampoline skipped\n";
  }
  if (reason == NoHandoff::malformed_manifest &&
      fault_is(Fault::trampoline_word_for_malformed_manifest)) {
    std::cerr << "plugin manifest is not JSON: trampoline skipped\n";
  }
  if (fault_is(Fault::handoff_line_in_pass_through)) std::cerr << "HANDOFF: none pending\n";
}

// Launches the copy; where the process cannot be replaced, the copy's exit
// code.
std::optional<int> launch(const std::filesystem::path& target,
                          const std::vector<std::string>& args) {
  // The simulated failures return before anything is launched, with the same leading word as the
  // real ones below.
  if (fault_is(Fault::trampoline_exec_fails)) {
    std::cerr << handoff::kTrampolineExecFailed << ": deliberate fault\n";
    return std::nullopt;
  }
  if (fault_is(Fault::trampoline_spawn_fails)) {
    std::cerr << handoff::kTrampolineSpawnFailed << ": deliberate fault\n";
    return std::nullopt;
  }
  // The copy runs with the guard on, so that it cannot hand off again.
  const EnvSetting guard{handoff::kTrampolineGuard, handoff::kSwitchOn};
  // Success does not return from replace_process, so the lines after it run only on failure. This
  // is not a template, so both branches must compile on every platform.
  if constexpr (kCanReplaceProcess) {
    const std::error_code error = replace_process(target, args, guard);
    std::cerr << handoff::kTrampolineExecFailed << ": " << error.message() << std::endl;
  } else {
    int exit_code = 0;
    const std::error_code error = run_sharing_stdio(target, args, guard, exit_code);
    // The copy has run to its end; its code is passed on even when it is not 0.
    if (!error) return exit_code;
    std::cerr << handoff::kTrampolineSpawnFailed << ": " << error.message() << std::endl;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> trampoline_if_pending(const std::vector<std::string>& args) {
  // Checked before the lookup, so a guarded copy does not look for a handoff at all.
  if (switch_on(handoff::kTrampolineGuard) && !fault_is(Fault::trampoline_despite_guard)) {
    if (fault_is(Fault::guard_notice_on_stderr)) std::cerr << "trampoline guard is set\n";
    return std::nullopt;
  }
  const HandoffLookup lookup = look_up_handoff();
  if (!lookup.target) {
    report_no_handoff(lookup.reason);
    return std::nullopt;
  }
  std::ostream& marker_stream =
      fault_is(Fault::trampoline_marker_on_stdout) ? std::cout : std::cerr;
  // Written and flushed before the launch: text still buffered for stdout would be lost when the
  // process is replaced, and otherwise could appear after the copy's own output.
  marker_stream << handoff::kTrampolineMarker << ' '
                << (fault_is(Fault::trampoline_marker_without_path) ? std::string("the newer copy")
                                                                    : lookup.target->string())
                << std::endl;
  return launch(*lookup.target, args);
}

}  // namespace tool
