/*
 * Decides at start-up which copy runs the command: the guard is tested first, then the manifest is
 * looked up, and a copy found there is launched. A nullopt sends the caller on in this process.
 */
#include "handoff/trampoline.h"

#include "faults/fault_actions.h"
#include "handoff/contract.h"
#include "handoff/pending_handoff.h"
#include "output.h"
#include "settings.h"

namespace tool {

std::optional<int> trampoline_if_pending(const std::vector<std::string>& args,
                                         const Collaborators& tool) {
  const Behaviour& behaviour = tool.behaviour;
  if (switch_on(handoff::kTrampolineGuard) && !behaviour.trampoline_ignores_guard) {
    if (behaviour.guard_notice_on_stderr) faults::say("trampoline guard is set\n");
    return std::nullopt;
  }
  const auto target = HandoffWatch(tool.installation).look_up();
  if (!target) {
    if (behaviour.handoff_line_without_handoff) faults::say("HANDOFF: none pending\n");
    return std::nullopt;
  }
  const std::string path = path_text(*target);
  // Written before hand_over, which may replace this process and leave no later chance to say it.
  tool.out.marker(Marker::trampoline, {.target = path});
  return tool.launcher.hand_over(*target, args);
}

}  // namespace tool
