// Deliberate faults for testing the handoff suite itself: the variable
// VESK_REFERENCE_FAULT names one, and the reference tool then misbehaves in
// exactly that way, so that a test can show which scenario catches it.
// Absent or empty, the tool behaves correctly.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tool {

enum class Fault {
  none,
  // start-up handoff
  trampoline_marker_on_stdout,
  trampoline_marker_without_path,
  trampoline_exec_fails,
  trampoline_spawn_fails,
  trampoline_despite_guard,
  trampoline_to_self,
  exit_2_after_trampoline,
  guard_notice_on_stderr,
  // help and list
  help_exits_1,
  help_without_banner,
  list_exits_1,
  list_without_hint,
  trampoline_word_for_missing_manifest,
  trampoline_word_for_malformed_manifest,
  handoff_line_in_pass_through,
  // poll
  duplicate_without_marker,
  duplicate_exits_0,
  handoff_child_not_bypassing_guard,
  handoff_child_exits_1,
  handoff_child_recreates_inbox,
  poll_consumes_a_waiting_message,
  bubble_exits_2,
  bubble_tag_with_space,
  bubble_and_relay_marker,
  handoff_child_never_exits,
  defer_exits_42,
  defer_tag_with_space,
  defer_and_relay_marker,
  defer_tag_without_pending_handoff,
  pulse_on_stderr,
  pulse_exits_1,
  // perch claims
  claim_checks_then_registers_unlocked,
  duplicate_guard_trusts_dead_holder,
  // the chain root's relay
  root_ignores_late_handoff,
  relay_drops_copy_output,
  relay_exit_code_lost,
  relay_resets_inbox,
  relay_ends_on_bubble,
  relay_root_abandons_copy,  // POSIX: the root's wait for its copy passes no stop on
  // live start
  psyche_ready_only_flat,
  psyche_perch_in_both_places,
  relocation_leaves_flat_dir,
  relocation_drops_record,
  live_start_leaves_daemon,
};

struct FaultName {
  std::string_view name;
  Fault fault;
};

// Every fault by its name, as VESK_REFERENCE_FAULT spells it.
std::span<const FaultName> fault_names();

// Reads VESK_REFERENCE_FAULT once; nullopt for a name that is not in the
// table.
std::optional<Fault> configure_fault();

// Whether the configured fault is `fault`.
bool fault_is(Fault fault);

}  // namespace tool
