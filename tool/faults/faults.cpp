/*
 * Holds the deliberate faults as a table fixed at compile time and finds the one a run is to show.
 * A name comes from the environment or, failing that, from the build, and is looked up row by row;
 * the caller gets a copy of the row, a default Fault when no fault is asked for, or nothing when
 * the name is unknown. Those last two must stay apart, because the wiring runs the tool for the
 * first and refuses the second. The table can also be read whole, and a row can count how many
 * kinds of change it makes.
 */
#include "faults/faults.h"

#include "faults/fault_wiring.h"
#include "settings.h"

namespace tool {
namespace {

// A row names its fault and sets one kind of change; the fields it leaves out keep their defaults,
// which stand for correct behaviour. Designated initialisers must follow the order in which Fault
// declares its members, so skew comes last, after behaviour. An output row names the marker or
// exit it applies to: Recode{Exit::duplicate, 0} pairs the duplicate exit with code 0, and the
// Reword for the bubble marker pairs its tag with the same tag and a space. A Reword's first text
// has to match what the tool really prints, so a changed message needs its row changed too.
constexpr Fault kFaults[] = {
    // start-up handoff
    {.name = "trampoline-marker-on-stdout", .output = Restream{Marker::trampoline, Stream::out}},
    {.name = "trampoline-marker-without-path",
     .output = Retarget{Marker::trampoline, "the newer copy"}},
    {.name = "trampoline-exec-fails", .launcher = LauncherFault::exec_fails},
    {.name = "trampoline-spawn-fails", .launcher = LauncherFault::spawn_fails},
    {.name = "trampoline-despite-guard", .behaviour = {.trampoline_ignores_guard = true}},
    {.name = "trampoline-to-self", .installation = InstallationFault::running_copy_counts_as_newer},
    {.name = "exit-2-after-trampoline", .output = Recode{Exit::guarded_run, 2}},
    {.name = "guard-notice-on-stderr", .behaviour = {.guard_notice_on_stderr = true}},
    // help and list
    {.name = "help-exits-1", .output = Recode{Exit::help, 1}},
    {.name = "help-without-banner", .output = Reword{Marker::help, "Ruvaziv vesk messaging", ""}},
    {.name = "list-exits-1", .output = Recode{Exit::list, 1}},
    {.name = "list-without-hint", .output = Restream{Marker::no_listeners_hint, Stream::none}},
    {.name = "trampoline-word-for-missing-manifest",
     .installation = InstallationFault::words_for_missing_manifest},
    {.name = "trampoline-word-for-malformed-manifest",
     .installation = InstallationFault::words_for_malformed_manifest},
    {.name = "handoff-line-in-pass-through", .behaviour = {.handoff_line_without_handoff = true}},
    // reading the manifest
    {.name = "running-copy-told-by-path-text",
     .installation = InstallationFault::running_copy_told_by_spelling},
    {.name = "manifest-capped-at-64-kib",
     .installation = InstallationFault::manifest_capped_at_64_kib},
    {.name = "manifest-last-install-record-counts",
     .installation = InstallationFault::last_install_record_counts},
    {.name = "install-path-with-space-ignored",
     .installation = InstallationFault::install_path_with_space_ignored},
    {.name = "running-copy-told-ignoring-case",
     .installation = InstallationFault::running_copy_told_ignoring_case},
    // output without a bound: a gigabyte where a look finds no manifest, and
    // 64 MiB where it reads one
    {.name = "stdout-flood", .installation = InstallationFault::floods_stdout_without_manifest},
    {.name = "stderr-flood", .installation = InstallationFault::floods_stderr_with_manifest},
    // poll
    {.name = "duplicate-without-marker", .output = Reword{Marker::duplicate, "DUPLICATE: ", ""}},
    {.name = "duplicate-exits-0", .output = Recode{Exit::duplicate, 0}},
    {.name = "handoff-child-not-bypassing-guard",
     .behaviour = {.guard_applies_to_handoff_child = true}},
    {.name = "handoff-child-exits-1", .behaviour = {.handoff_child_quits_at_start = true}},
    {.name = "handoff-child-recreates-inbox", .behaviour = {.handoff_child_resets_inbox = true}},
    {.name = "poll-consumes-a-waiting-message",
     .behaviour = {.poll_consumes_a_waiting_message = true}},
    {.name = "bubble-exits-2", .output = Recode{Exit::bubble, 2}},
    {.name = "bubble-tag-with-space",
     .output = Reword{Marker::bubble, "HANDOFF_BUBBLE:", "HANDOFF_BUBBLE: "}},
    {.name = "bubble-and-relay-marker", .output = Follow{Marker::bubble, Marker::relay}},
    {.name = "handoff-child-never-exits", .behaviour = {.handoff_child_never_exits = true}},
    {.name = "handoff-child-ignores-late-handoff",
     .behaviour = {.handoff_child_looks_only_at_start = true}},
    {.name = "defer-exits-42", .output = Recode{Exit::defer, 42}},
    {.name = "defer-tag-with-space",
     .output = Reword{Marker::defer, "HANDOFF_DEFER:", "HANDOFF_DEFER: "}},
    {.name = "defer-and-relay-marker", .output = Follow{Marker::defer, Marker::relay}},
    {.name = "defer-tag-without-pending-handoff",
     .behaviour = {.defer_tag_without_pending_handoff = true}},
    {.name = "pulse-on-stderr", .output = Restream{Marker::pulse, Stream::err}},
    {.name = "once-waits-out-the-interval", .behaviour = {.once_waits_out_the_interval = true}},
    {.name = "message-does-not-restart-the-interval",
     .behaviour = {.messages_leave_the_interval_running = true}},
    {.name = "pulse-exits-1", .output = Recode{Exit::pulse, 1}},
    {.name = "message-event-twice", .output = Follow{Marker::message, Marker::message}},
    {.name = "message-events-held-until-the-end", .output = Hold{Marker::message}},
    {.name = "stop-notice-on-stdout", .output = Restream{Marker::stopped, Stream::out}},
    {.name = "stopped-poll-exits-0", .output = Recode{Exit::stopped, 0}},
    // perch claims
    {.name = "claim-checks-then-registers-unlocked",
     .behaviour = {.claim_unlocked_between_check_and_write = true}},
    {.name = "duplicate-guard-trusts-dead-holder", .liveness = LivenessFault::trusts_dead_holders},
    {.name = "duplicate-guard-trusts-reused-pid", .liveness = LivenessFault::trusts_pid_alone},
    {.name = "duplicate-guard-counts-unreaped-holder",
     .liveness = LivenessFault::counts_unreaped_holders},
    {.name = "claim-without-lock", .behaviour = {.claim_takes_no_lock = true}},
    {.name = "claim-lock-file-deleted-after-use",
     .behaviour = {.perch_lock_deleted_after_use = true}},
    {.name = "claim-rewrites-record-in-place",
     .behaviour = {.claim_rewrites_record_in_place = true}},
    {.name = "poll-stops-on-sigint-only", .behaviour = {.poll_stops_on_sigint_only = true}},
    // the chain root's relay
    {.name = "root-ignores-late-handoff",
     .behaviour = {.root_looks_for_handoff_only_at_start = true}},
    {.name = "relay-drops-copy-output", .launcher = LauncherFault::relay_drops_output},
    {.name = "relay-drops-copy-errors", .launcher = LauncherFault::relay_drops_errors},
    {.name = "relay-copy-without-handoff-child-switch",
     .launcher = LauncherFault::relay_without_child_switch},
    {.name = "relay-exit-code-lost", .output = Recode{Exit::relayed, 1}},
    {.name = "relay-resets-inbox", .behaviour = {.relay_resets_inbox = true}},
    {.name = "relay-ends-on-bubble", .behaviour = {.relay_ends_when_copy_bubbles = true}},
    {.name = "relay-root-abandons-copy", .launcher = LauncherFault::relay_abandons_copy},
    {.name = "relay-root-leaves-stopped-copy-unwaited",
     .launcher = LauncherFault::relay_leaves_copy_unwaited},
    {.name = "relay-waits-for-stopped-copy-without-bound",
     .launcher = LauncherFault::relay_waits_without_bound},
    {.name = "relay-passes-on-sigterm-only",
     .launcher = LauncherFault::relay_passes_on_sigterm_only},
    {.name = "relay-copy-without-root-options", .launcher = LauncherFault::relay_drops_options},
    {.name = "relay-copy-in-fresh-environment", .launcher = LauncherFault::relay_fresh_environment},
    {.name = "relay-takes-killed-copy-for-0",
     .launcher = LauncherFault::relay_takes_killed_copy_for_0},
    {.name = "relay-exits-0-when-stopped", .behaviour = {.relay_exits_0_when_stopped = true}},
    {.name = "relay-exits-0-whatever-copy-returned", .output = Recode{Exit::relayed, 0}},
    {.name = "relay-reruns-copy-that-hands-back",
     .behaviour = {.relay_reruns_copy_that_hands_back = true}},
    {.name = "relay-gives-perch-back-before-copy",
     .behaviour = {.relay_gives_perch_back_first = true}},
    // live start
    {.name = "psyche-ready-only-flat", .psyche = PsycheFault::flat_only},
    {.name = "psyche-perch-in-both-places", .psyche = PsycheFault::nested_and_flat},
    {.name = "relocation-leaves-flat-dir", .psyche = PsycheFault::relocation_copies},
    {.name = "relocation-drops-record", .psyche = PsycheFault::relocation_discards},
    {.name = "live-start-leaves-daemon", .behaviour = {.live_start_leaves_daemon = true}},
    {.name = "relocation-keeps-legacy-inbox-beside",
     .psyche = PsycheFault::relocation_keeps_inbox_beside},
    {.name = "relocation-removes-legacy-lock-file",
     .psyche = PsycheFault::relocation_removes_flat_lock},
    {.name = "failed-live-start-removes-psyche-perch",
     .psyche = PsycheFault::failure_removes_psyche_perch},
    // live stop
    {.name = "live-stop-all-gives-up-after-a-failure",
     .agent_stop = AgentStopFault::gives_up_after_a_failure},
    {.name = "live-stop-writes-back-what-it-read-first",
     .agent_stop = AgentStopFault::writes_back_what_it_read_first},
    {.name = "live-stop-leaves-listened-agent-live",
     .agent_stop = AgentStopFault::leaves_listened_agent_live},
    // whoami
    {.name = "session-ids-read-cut-short", .perch_scan = PerchScanFault::session_ids_cut_short},
    // skew: a newer build against an older one
    {.name = "perch-lock-moved", .behaviour = {.perch_lock_moved = true}, .skew = true},
    {.name = "handoff-child-switch-renamed",
     .behaviour = {.handoff_child_switch_renamed = true},
     .skew = true},
    {.name = "setup-option-renamed", .behaviour = {.setup_option_renamed = true}, .skew = true},
};

}  // namespace

// Counts the kinds of change a fault makes, not the single settings: each comparison yields 0 or 1
// and the sum is the result. A default Fault gives 0, and the row perch-lock-moved gives 1, as
// skew is only a label and is left out, like the name. Two knobs set in one Behaviour would still
// count as 1. A new kind of fault needs its own term here, or rows that use it would count as
// changing nothing.
int Fault::changes() const {
  return (behaviour != Behaviour{}) + !std::holds_alternative<std::monostate>(output) +
         (launcher != LauncherFault::none) + (installation != InstallationFault::none) +
         (liveness != LivenessFault::none) + (psyche != PsycheFault::none) +
         (perch_scan != PerchScanFault::none) + (agent_stop != AgentStopFault::none);
}

// The span refers to the static table itself, so it stays valid for the whole run and copies no
// row; a row added above shows up here with no other change.
std::span<const Fault> fault_table() {
  return kFaults;
}

// Three results are possible: a table row, a default Fault for an empty name, and no value for a
// name that matches no row. The caller has to test for the last before it reads any field.
std::optional<Fault> configured_fault(std::string_view built_in) {
  // The built-in name counts only when env_var returns no value. A name in the variable therefore
  // replaces the fault a copy was built with, and the two are never combined.
  const auto name = env_var(kFaultVariable).value_or(std::string(built_in));
  // This test must come before the search: no row has an empty name, so a plain run would
  // otherwise end as an unknown fault.
  if (name.empty()) return Fault{};
  for (const Fault& fault : kFaults) {
    // The whole name must match, including case: "help-exits" does not find "help-exits-1". The
    // first match wins, so a second row with the same name would never be reached.
    if (fault.name == name) return fault;
  }
  // A built-in name that is not in the table ends here too, just as one from the variable does.
  return std::nullopt;
}

}  // namespace tool
