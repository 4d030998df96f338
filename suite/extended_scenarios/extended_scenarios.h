// The extended scenarios: what a handoff does while a listener runs, which
// the twenty of handoff_integration never watch. Bodies as in scenarios.h:
// functions without arguments that end at their first failing check.
#pragma once

namespace scenarios {

// A chain root relays to a copy installed while it listens
// (relay_while_listening.cpp)
void chain_root_relays_to_copy_installed_while_listening();
void chain_root_relays_on_when_its_copy_bubbles();

// Messages across a relay (relay_messages.cpp)
void messages_survive_chain_root_relay();

// Claims on a perch (perch_claims.cpp)
void concurrent_polls_admit_one_listener();
void killed_listener_perch_is_taken_over();
void record_naming_a_reused_pid_does_not_refuse_the_next_poll();

// Ending a relay (relay_stop.cpp)
void ending_relaying_chain_root_ends_its_copy();

// A chain root and copies that misbehave or take their time, the suite's
// stand-ins (relay_stand_ins.cpp)
void chain_root_stops_relaying_a_copy_that_keeps_handing_back();
void chain_root_ends_with_the_exit_code_of_its_copy();
void chain_root_holds_its_perch_while_its_copy_starts();
void ended_chain_root_waits_for_its_copy_and_does_not_exit_0();
void chain_root_ends_a_copy_that_does_not_end_when_asked();
void relaying_chain_root_passes_each_request_to_stop_on();
void chain_root_hands_its_copy_its_arguments_and_environment();
void trampoline_hands_its_copy_its_arguments_and_the_guard_alone();

// When a listener ends: --once with and without an interval, messages that
// restart the interval (poll_endings.cpp)
void poll_ends_as_once_and_its_interval_say();

// Requests to stop and unreaped ends, POSIX only (stop_requests.cpp)
void listening_poll_ends_on_each_request_to_stop();
void unreaped_listener_does_not_refuse_the_next_poll();

// Records read while they are written (record_reads.cpp)
void perch_record_is_never_seen_half_written();

// The claim race, round after round (claim_rounds.cpp)
void polls_started_together_admit_one_listener_round_after_round();
void polls_started_as_the_listener_ends_admit_one_at_most();

// Across an upgrade: the running build (the tool) and the newer build (the
// copy the scenarios install) together (upgrade_relay.cpp,
// upgrade_claims.cpp, upgrade_agents.cpp)
void older_root_relays_to_newer_copy();
void older_and_newer_polls_started_together_admit_one_listener();
void newer_build_takes_over_perch_of_killed_older_listener();
void stopped_older_root_ends_its_newer_copy();
void older_root_relays_on_when_newer_copy_bubbles();
void each_build_takes_over_a_perch_the_others_killed_listener_left();
void each_build_stops_a_live_agent_the_other_started();

// A perch's lock held by another process (held_locks.cpp)
void polls_wait_for_a_held_perch_lock_and_stay_interruptible();
void live_commands_wait_for_a_held_perch_lock_within_bounds();

// Every listener mode meets the events that reach it (listener_modes.cpp)
void each_listener_mode_holds_its_perch_and_is_refused_a_held_one();
void listeners_notice_a_newer_copy_in_a_manifest_of_the_same_size();

// A lone listener in every mode meets messages, each request to stop and
// its perch's lock held as it ends (listener_events.cpp)
void each_listener_mode_reports_each_message_once_and_ends_as_it_must();

// Every command in every perch state (perch_states.cpp)
void every_command_keeps_every_message_in_every_perch_state();

// Every live command meets held locks, listeners and legacy perches
// (live_states.cpp)
void every_live_command_meets_every_lock_and_listener_state();

// whoami among sessions that share a beginning (whoami_sessions.cpp)
void whoami_names_the_perches_of_exactly_its_session();

}  // namespace scenarios
