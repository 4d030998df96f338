/*
 * Holds a constant table of named misbehaviours and picks at most one of them by name. An entry
 * either alters what the tool emits, through `.output`, or what it does, through `.behaviour`. The
 * selection takes the name from an environment variable or else from the caller, then searches the
 * table. Its result has three forms that callers must keep apart: a default Fault when no name is
 * given, a copy of the entry for a known name, and nullopt for an unknown one.
 */
#include "faults.h"

#include "environment.h"

namespace tool {
namespace {

// Each entry sets its name and just one of `.output` and `.behaviour`; the other keeps its
// default. Names must stay unique, because the lookup stops at the first match and a second entry
// of the same name could not be reached. The flood sizes are shifts of unsigned 64-bit values:
// 64ull << 20 is 64 * 1,048,576 = 67,108,864.
constexpr Fault kFaults[] = {
    // start-up handoff
    {.name = "trampoline-marker-on-stdout", .output = Restream{Marker::trampoline, Stream::out}},
    {.name = "trampoline-marker-without-path",
     .output = Retarget{Marker::trampoline, "the newer copy"}},
    {.name = "trampoline-exec-fails",
     .behaviour = {.trampoline_launch_fails = LaunchFailure::exec}},
    {.name = "trampoline-spawn-fails",
     .behaviour = {.trampoline_launch_fails = LaunchFailure::spawn}},
    {.name = "trampoline-despite-guard", .behaviour = {.trampoline_ignores_guard = true}},
    {.name = "trampoline-to-self", .behaviour = {.running_copy_counts_as_newer = true}},
    {.name = "exit-2-after-trampoline", .output = Recode{Exit::guarded_run, 2}},
    {.name = "guard-notice-on-stderr",
     .output = Speak{Quiet::trampoline_guarded, "trampoline guard is set\n"}},
    // help and list
    {.name = "help-exits-1", .output = Recode{Exit::help, 1}},
    {.name = "help-without-banner", .output = Reword{Marker::help, "Ruvaziv vesk messaging", ""}},
    {.name = "list-exits-1", .output = Recode{Exit::list, 1}},
    {.name = "list-without-hint", .output = Restream{Marker::no_listeners_hint, Stream::none}},
    {.name = "trampoline-word-for-missing-manifest",
     .output = Speak{Quiet::manifest_missing, "no plugin manifest: trampoline skipped\n"}},
    {.name = "trampoline-word-for-malformed-manifest",
     .output =
         Speak{Quiet::manifest_malformed, "plugin manifest is not JSON: trampoline skipped\n"}},
    {.name = "handoff-line-in-pass-through",
     .output = Speak{Quiet::no_copy_to_hand_off_to, "HANDOFF: none pending\n"}},
    // output without a bound: a gigabyte, and 64 MiB where a poll starts
    {.name = "stdout-flood", .output = Flood{Quiet::manifest_missing, Stream::out, 1ull << 30}},
    {.name = "stderr-flood",
     .output = Flood{Quiet::no_copy_to_hand_off_to, Stream::err, 64ull << 20}},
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
    {.name = "defer-exits-42", .output = Recode{Exit::defer, 42}},
    {.name = "defer-tag-with-space",
     .output = Reword{Marker::defer, "HANDOFF_DEFER:", "HANDOFF_DEFER: "}},
    {.name = "defer-and-relay-marker", .output = Follow{Marker::defer, Marker::relay}},
    {.name = "defer-tag-without-pending-handoff",
     .output = Announce{Quiet::nothing_to_defer_to, Marker::defer}},
    {.name = "pulse-on-stderr", .output = Restream{Marker::pulse, Stream::err}},
    {.name = "pulse-exits-1", .output = Recode{Exit::pulse, 1}},
    // perch claims
    {.name = "claim-checks-then-registers-unlocked",
     .behaviour = {.claim_unlocked_between_check_and_write = true}},
    {.name = "duplicate-guard-trusts-dead-holder", .behaviour = {.guard_trusts_dead_holder = true}},
    // the chain root's relay
    {.name = "root-ignores-late-handoff",
     .behaviour = {.root_looks_for_handoff_only_at_start = true}},
    {.name = "relay-drops-copy-output", .behaviour = {.relay_drops_copy_output = true}},
    {.name = "relay-exit-code-lost", .output = Recode{Exit::relayed, 1}},
    {.name = "relay-resets-inbox", .behaviour = {.relay_resets_inbox = true}},
    {.name = "relay-ends-on-bubble", .behaviour = {.relay_ends_when_copy_bubbles = true}},
    {.name = "relay-root-abandons-copy", .behaviour = {.relay_abandons_copy_on_stop = true}},
    // live start
    {.name = "psyche-ready-only-flat", .behaviour = {.psyche_places = PsychePlaces::flat_only}},
    {.name = "psyche-perch-in-both-places",
     .behaviour = {.psyche_places = PsychePlaces::nested_and_flat}},
    {.name = "relocation-leaves-flat-dir", .behaviour = {.relocation = Relocation::copies}},
    {.name = "relocation-drops-record", .behaviour = {.relocation = Relocation::discards}},
    {.name = "live-start-leaves-daemon", .behaviour = {.live_start_leaves_daemon = true}},
};

}  // namespace

// The span views the static table, so it stays valid after the call and nothing is copied; entries
// come in table order.
std::span<const Fault> faults() {
  return kFaults;
}

std::optional<Fault> configured_fault(std::string_view built_in) {
  // `built_in` counts only when env_var yields no value. A value that is present but empty does
  // not fall back to it, and so turns a built-in fault off.
  const auto name = env_var("VESK_REFERENCE_FAULT").value_or(std::string(built_in));
  // Settled before the search, since no entry has an empty name and the loop would end in nullopt,
  // as if the name were unknown.
  if (name.empty()) return Fault{};
  for (const Fault& fault : kFaults) {
    // The match is exact, case and hyphens included: "help-exits-1" finds its entry, while
    // "help_exits_1" runs through the whole table. The caller gets a copy, so changing it leaves
    // the table as it is.
    if (fault.name == name) return fault;
  }
  // Kept distinct from the default Fault, so that a misspelt name cannot pass for a run without a
  // fault.
  return std::nullopt;
}

}  // namespace tool
