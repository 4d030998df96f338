// The extended scenarios, in the order they run: a handoff while a listener
// runs, which the twenty of handoff_integration never watch.
#include "extended_scenarios/extended_scenarios.h"
#include "runner/registry.h"

namespace suite {
namespace {

// The order of the entries is the order of the span that scenario_table() returns, so a long
// scenario added at the end would lose the overlap described below. The array takes its length
// from its entries: adding a line is enough, with no count to keep in step. The second argument
// follows what a scenario runs: ending_relaying_chain_root_ends_its_copy installs a newer copy
// beside the running tool and is marked both, while listening_poll_ends_on_each_request_to_stop
// starts the one tool alone and is marked one_build.
constexpr ScenarioDescriptor kScenarios[] = {
    // The longest first (the tool's lock patience, a copy's 5 s to end, a
    // pulse interval after messages), so that the shorter scenarios run
    // beside them rather than after.
    VESK_SCENARIO(every_live_command_meets_every_lock_and_listener_state, one_build),
    VESK_SCENARIO(each_listener_mode_reports_each_message_once_and_ends_as_it_must, one_build),
    VESK_SCENARIO(chain_root_ends_a_copy_that_does_not_end_when_asked, one_build),
    VESK_SCENARIO(live_commands_wait_for_a_held_perch_lock_within_bounds, one_build),
    VESK_SCENARIO(poll_ends_as_once_and_its_interval_say, one_build),
    VESK_SCENARIO(listeners_notice_a_newer_copy_in_a_manifest_of_the_same_size, both),
    VESK_SCENARIO(messages_survive_chain_root_relay, both),
    VESK_SCENARIO(chain_root_relays_on_when_its_copy_bubbles, both),
    VESK_SCENARIO(older_root_relays_to_newer_copy, both),
    VESK_SCENARIO(older_root_relays_on_when_newer_copy_bubbles, both),
    VESK_SCENARIO(chain_root_relays_to_copy_installed_while_listening, both),
    VESK_SCENARIO(concurrent_polls_admit_one_listener, one_build),
    VESK_SCENARIO(killed_listener_perch_is_taken_over, one_build),
    VESK_SCENARIO(record_naming_a_reused_pid_does_not_refuse_the_next_poll, one_build),
    VESK_SCENARIO(ending_relaying_chain_root_ends_its_copy, both),
    VESK_SCENARIO(chain_root_stops_relaying_a_copy_that_keeps_handing_back, one_build),
    VESK_SCENARIO(chain_root_ends_with_the_exit_code_of_its_copy, one_build),
    VESK_SCENARIO(chain_root_holds_its_perch_while_its_copy_starts, one_build),
    VESK_SCENARIO(ended_chain_root_waits_for_its_copy_and_does_not_exit_0, one_build),
    VESK_SCENARIO(relaying_chain_root_passes_each_request_to_stop_on, one_build),
    VESK_SCENARIO(chain_root_hands_its_copy_its_arguments_and_environment, one_build),
    VESK_SCENARIO(trampoline_hands_its_copy_its_arguments_and_the_guard_alone, one_build),
    VESK_SCENARIO(listening_poll_ends_on_each_request_to_stop, one_build),
    VESK_SCENARIO(unreaped_listener_does_not_refuse_the_next_poll, one_build),
    VESK_SCENARIO(perch_record_is_never_seen_half_written, both),
    VESK_SCENARIO(polls_started_together_admit_one_listener_round_after_round, one_build),
    VESK_SCENARIO(polls_started_as_the_listener_ends_admit_one_at_most, one_build),
    VESK_SCENARIO(every_command_keeps_every_message_in_every_perch_state, one_build),
    VESK_SCENARIO(each_listener_mode_holds_its_perch_and_is_refused_a_held_one, one_build),
    VESK_SCENARIO(polls_wait_for_a_held_perch_lock_and_stay_interruptible, one_build),
    VESK_SCENARIO(whoami_names_the_perches_of_exactly_its_session, one_build),
    VESK_SCENARIO(older_and_newer_polls_started_together_admit_one_listener, both),
    VESK_SCENARIO(newer_build_takes_over_perch_of_killed_older_listener, both),
    VESK_SCENARIO(stopped_older_root_ends_its_newer_copy, both),
    VESK_SCENARIO(each_build_takes_over_a_perch_the_others_killed_listener_left, both),
    VESK_SCENARIO(each_build_stops_a_live_agent_the_other_started, both),
};

}  // namespace

// The view refers to a string literal, which lives as long as the program, so a caller may keep it
// without copying. Unlike the table above, this function stands outside the unnamed namespace and
// can be linked to from other sources.
std::string_view scenario_set_name() {
  return "handoff_extended";
}

// The array converts to a span that carries its length, and no descriptor is copied. The array has
// static storage, so the span stays valid for the whole run. As the array has internal linkage,
// this is the way other sources reach it.
std::span<const ScenarioDescriptor> scenario_table() {
  return kScenarios;
}

}  // namespace suite
