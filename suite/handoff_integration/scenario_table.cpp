/*
 * Builds the constexpr list of scenarios and hands it out as a span over static storage, so the
 * view stays valid for the whole run.
 */
#include "registry.h"
#include "scenarios/scenarios.h"

namespace suite {
namespace {

// One argument supplies both name and function pointer, so they cannot drift apart; current()
// expands at the table row and records that row's location.
#define VESK_SCENARIO(body) \
  ScenarioDescriptor { #body, false, std::nullopt, std::source_location::current(), &scenarios::body }
#define VESK_IGNORED_SCENARIO(body, why) \
  ScenarioDescriptor { #body, true, why, std::source_location::current(), &scenarios::body }

constexpr ScenarioDescriptor kScenarios[] = {
    VESK_SCENARIO(extract_from_valid_manifest),
    VESK_SCENARIO(extract_from_missing_plugin),
    VESK_SCENARIO(is_same_file_literal_path_equality),
    VESK_SCENARIO(is_same_file_nonexistent_pair_returns_false),
    VESK_IGNORED_SCENARIO(chain_root_still_uses_stdio_relay,
                          "negative-control: long-running subprocess fixture deferred; positive "
                          "assertion in handoff_child_defers_via_sentinel_exit_code"),
};

}  // namespace

std::span<const ScenarioDescriptor> scenario_table() { return kScenarios; }

}  // namespace suite
