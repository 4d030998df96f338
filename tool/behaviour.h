// The decisions of the reference tool that its deliberate faults change. A
// default-constructed Behaviour is the correct tool; each row of the fault
// table (faults.cpp) turns one knob. main builds it once and passes it on by
// const reference.
#pragma once

#include <cstdint>

namespace tool {

// How the trampoline's launch of the newer copy ends.
enum class LaunchFailure : std::uint8_t {
  none,   // it runs
  exec,   // replacing the process fails
  spawn,  // starting the copy fails
};

// Where `live start` lays out the psyche perch.
enum class PsychePlaces : std::uint8_t {
  nested,           // ID/nested/ID-psyche
  flat_only,        // ID-psyche, as older tools did
  nested_and_flat,  // both
};

// What `live start` does with a legacy flat psyche perch.
enum class Relocation : std::uint8_t {
  moves,     // into the nested place, merging, then removes the flat one
  copies,    // copies it and leaves the flat one behind
  discards,  // removes it, record and all
};

struct Behaviour {
  // start-up handoff
  bool trampoline_ignores_guard = false;
  LaunchFailure trampoline_launch_fails = LaunchFailure::none;
  bool running_copy_counts_as_newer = false;
  // poll
  bool guard_applies_to_handoff_child = false;  // the duplicate guard refuses it too
  bool handoff_child_quits_at_start = false;    // with exit code 1, before anything else
  bool handoff_child_resets_inbox = false;
  bool handoff_child_never_exits = false;  // hangs where it would bubble up
  bool poll_consumes_a_waiting_message = false;
  bool claim_unlocked_between_check_and_write = false;  // polls started together all claim
  bool guard_trusts_dead_holder = false;        // a registration of an ended process still refuses
  bool guard_counts_unreaped_holder = false;    // POSIX: a zombie listener still refuses
  bool claim_takes_no_lock = false;             // check and registration, without a gap
  bool perch_lock_deleted_after_use = false;    // POSIX: two polls then lock different files
  bool claim_rewrites_record_in_place = false;  // truncates info.json, then writes it
  bool poll_stops_on_sigint_only = false;       // POSIX: SIGTERM and SIGHUP are ignored
  // the chain root's relay
  bool root_looks_for_handoff_only_at_start = false;
  bool relay_drops_copy_output = false;  // the root's stdout, shared with the copy, goes nowhere
  bool relay_resets_inbox = false;       // the root runs its set-up again as it hands off
  bool relay_ends_when_copy_bubbles = false;
  bool relay_abandons_copy_on_stop = false;         // POSIX: ends at once, leaving the copy running
  bool relay_leaves_stopped_copy_unwaited = false;  // POSIX: passes the stop on, ends at once
  bool relay_exits_0_when_stopped = false;
  bool relay_reruns_copy_that_hands_back = false;  // as long as the manifest names it
  bool relay_gives_perch_back_first = false;       // before it starts the copy
  // live start
  PsychePlaces psyche_places = PsychePlaces::nested;
  Relocation relocation = Relocation::moves;
  bool live_start_leaves_daemon = false;  // a detached background copy that outlives it

  bool operator==(const Behaviour&) const = default;
};

}  // namespace tool
