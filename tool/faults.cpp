#include "faults.h"

#include "environment.h"

namespace tool {
namespace {

constexpr FaultName kFaultNames[] = {
    {"trampoline-marker-on-stdout", Fault::trampoline_marker_on_stdout},
    {"trampoline-marker-without-path", Fault::trampoline_marker_without_path},
    {"trampoline-exec-fails", Fault::trampoline_exec_fails},
    {"trampoline-spawn-fails", Fault::trampoline_spawn_fails},
    {"trampoline-despite-guard", Fault::trampoline_despite_guard},
    {"trampoline-to-self", Fault::trampoline_to_self},
    {"exit-2-after-trampoline", Fault::exit_2_after_trampoline},
    {"guard-notice-on-stderr", Fault::guard_notice_on_stderr},
    {"help-exits-1", Fault::help_exits_1},
    {"help-without-banner", Fault::help_without_banner},
    {"list-exits-1", Fault::list_exits_1},
    {"list-without-hint", Fault::list_without_hint},
    {"trampoline-word-for-missing-manifest", Fault::trampoline_word_for_missing_manifest},
    {"trampoline-word-for-malformed-manifest", Fault::trampoline_word_for_malformed_manifest},
    {"handoff-line-in-pass-through", Fault::handoff_line_in_pass_through},
    {"duplicate-without-marker", Fault::duplicate_without_marker},
    {"duplicate-exits-0", Fault::duplicate_exits_0},
    {"handoff-child-not-bypassing-guard", Fault::handoff_child_not_bypassing_guard},
    {"handoff-child-exits-1", Fault::handoff_child_exits_1},
    {"handoff-child-recreates-inbox", Fault::handoff_child_recreates_inbox},
    {"poll-consumes-a-waiting-message", Fault::poll_consumes_a_waiting_message},
    {"bubble-exits-2", Fault::bubble_exits_2},
    {"bubble-tag-with-space", Fault::bubble_tag_with_space},
    {"bubble-and-relay-marker", Fault::bubble_and_relay_marker},
    {"handoff-child-never-exits", Fault::handoff_child_never_exits},
    {"defer-exits-42", Fault::defer_exits_42},
    {"defer-tag-with-space", Fault::defer_tag_with_space},
    {"defer-and-relay-marker", Fault::defer_and_relay_marker},
    {"defer-tag-without-pending-handoff", Fault::defer_tag_without_pending_handoff},
    {"pulse-on-stderr", Fault::pulse_on_stderr},
    {"pulse-exits-1", Fault::pulse_exits_1},
    {"claim-checks-then-registers-unlocked", Fault::claim_checks_then_registers_unlocked},
    {"duplicate-guard-trusts-dead-holder", Fault::duplicate_guard_trusts_dead_holder},
    {"root-ignores-late-handoff", Fault::root_ignores_late_handoff},
    {"relay-drops-copy-output", Fault::relay_drops_copy_output},
    {"relay-exit-code-lost", Fault::relay_exit_code_lost},
    {"relay-resets-inbox", Fault::relay_resets_inbox},
    {"relay-ends-on-bubble", Fault::relay_ends_on_bubble},
    {"relay-root-abandons-copy", Fault::relay_root_abandons_copy},
    {"psyche-ready-only-flat", Fault::psyche_ready_only_flat},
    {"psyche-perch-in-both-places", Fault::psyche_perch_in_both_places},
    {"relocation-leaves-flat-dir", Fault::relocation_leaves_flat_dir},
    {"relocation-drops-record", Fault::relocation_drops_record},
    {"live-start-leaves-daemon", Fault::live_start_leaves_daemon},
};

Fault configured = Fault::none;

}  // namespace

std::span<const FaultName> fault_names() {
  return kFaultNames;
}

std::optional<Fault> configure_fault() {
  const auto name = env_var("VESK_REFERENCE_FAULT");
  if (!name || name->empty()) return configured = Fault::none;
  for (const FaultName& entry : kFaultNames) {
    if (entry.name == *name) return configured = entry.fault;
  }
  return std::nullopt;
}

bool fault_is(Fault fault) {
  return configured == fault;
}

}  // namespace tool
