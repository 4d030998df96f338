// The decisions of the reference tool's rules that its deliberate faults
// change. A default-constructed Behaviour is the correct tool; each row of
// the fault table (faults.cpp) turns one knob, and a rule keeps a one-line
// branch on it whose action is in fault_actions.h. Faults that replace a
// collaborator instead (the launcher, the installation, liveness, the
// psyche perch's set-up, the scan of the perches, the stop of an agent)
// are decorators, built in fault_wiring.cpp.
#pragma once

namespace tool {

struct Behaviour {
  // start-up handoff
  bool trampoline_ignores_guard = false;
  bool guard_notice_on_stderr = false;        // says that the guard is set
  bool handoff_line_without_handoff = false;  // when no copy is pending
  // poll
  bool guard_applies_to_handoff_child = false;  // the duplicate guard refuses it too
  bool handoff_child_quits_at_start = false;    // with exit code 1, before anything else
  bool handoff_child_resets_inbox = false;
  bool handoff_child_never_exits = false;          // hangs where it would bubble up
  bool handoff_child_looks_only_at_start = false;  // misses a copy installed while it listens
  bool defer_tag_without_pending_handoff = false;  // under a wrapper, with nothing to defer to
  bool poll_consumes_a_waiting_message = false;
  bool claim_unlocked_between_check_and_write = false;  // polls started together all claim
  bool claim_takes_no_lock = false;                     // check and registration, without a gap
  bool perch_lock_deleted_after_use = false;    // POSIX: two polls then lock different files
  bool claim_rewrites_record_in_place = false;  // truncates info.json, then writes it
  bool poll_stops_on_sigint_only = false;       // POSIX: SIGTERM and SIGHUP are ignored
  bool once_waits_out_the_interval = false;     // with an interval, --once ends at the pulse only
  bool messages_leave_the_interval_running = false;  // without --once, a message restarts nothing
  // the chain root's relay
  bool root_looks_for_handoff_only_at_start = false;
  bool relay_resets_inbox = false;  // the root runs its set-up again as it hands off
  bool relay_ends_when_copy_bubbles = false;
  bool relay_exits_0_when_stopped = false;
  bool relay_reruns_copy_that_hands_back = false;  // as long as the manifest names it
  bool relay_gives_perch_back_first = false;       // before it starts the copy
  // live start
  bool live_start_leaves_daemon = false;  // a detached background copy that outlives it
  // Skew: a newer build that changed one thing of the handoff between
  // versions, on both of its sides, so that it agrees with itself and only
  // an older build paired with it sees the change.
  bool perch_lock_moved = false;              // a poll locks ID.perch.lock, not ID.lock
  bool handoff_child_switch_renamed = false;  // sets only the new name, accepts both
  bool setup_option_renamed = false;          // relays --setup as --reset-inbox, accepts both

  bool operator==(const Behaviour&) const = default;
};

}  // namespace tool
