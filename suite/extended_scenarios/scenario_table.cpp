// The extended scenarios, in the order they run: a handoff while a listener
// runs, which the twenty of handoff_integration never watch.
#include "extended_scenarios/extended_scenarios.h"
#include "runner/registry.h"

namespace suite {
namespace {

constexpr ScenarioDescriptor kScenarios[] = {
    VESK_SCENARIO(chain_root_relays_to_copy_installed_while_listening),
    VESK_SCENARIO(messages_survive_chain_root_relay),
    VESK_SCENARIO(concurrent_polls_admit_one_listener),
    VESK_SCENARIO(killed_listener_perch_is_taken_over),
    VESK_SCENARIO(ending_relaying_chain_root_ends_its_copy),
    VESK_SCENARIO(chain_root_relays_on_when_its_copy_bubbles),
};

}  // namespace

std::string_view scenario_set_name() {
  return "handoff_extended";
}

std::span<const ScenarioDescriptor> scenario_table() {
  return kScenarios;
}

}  // namespace suite
