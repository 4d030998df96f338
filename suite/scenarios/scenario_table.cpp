/*
 * Holds the set's scenarios as one compile-time table and gives it out with the set's name. Each
 * row ties a function declared in scenarios.h to a side, which tells a pair check whether to run
 * it for a build alone or for a direction too. The table has static storage, so the span over it
 * stays valid for the whole run.
 */
#include "runner/registry.h"
#include "scenarios/scenarios.h"

namespace suite {
namespace {

// Row order is what listings and reports follow. Twenty rows stand here, the ignored one included,
// and the check command's version test expects that number.
constexpr ScenarioDescriptor kScenarios[] = {
    VESK_SCENARIO(extract_from_valid_manifest, one_build),
    VESK_SCENARIO(extract_from_missing_plugin, one_build),
    VESK_SCENARIO(is_same_file_literal_path_equality, one_build),
    VESK_SCENARIO(is_same_file_nonexistent_pair_returns_false, one_build),
    VESK_SCENARIO(handoff_none_when_manifest_missing_passes_through, one_build),
    VESK_SCENARIO(handoff_none_when_manifest_malformed_passes_through, one_build),
    VESK_SCENARIO(handoff_none_when_kiv_nubrae_missing, one_build),
    VESK_SCENARIO(handoff_none_when_installpath_has_no_binary, one_build),
    VESK_SCENARIO(trampoline_forwards_to_new_binary, both),
    VESK_SCENARIO(trampoline_guard_breaks_infinite_loop, running),
    VESK_SCENARIO(handoff_child_env_bypasses_duplicate_guard, one_build),
    VESK_SCENARIO(handoff_child_does_not_wipe_inbox, one_build),
    VESK_SCENARIO(under_wrapper_env_causes_exit_2_and_defer_tag, running),
    VESK_SCENARIO(under_wrapper_env_without_handoff_polls_normally, one_build),
    VESK_SCENARIO(handoff_none_when_installpath_points_to_same_binary, running),
    VESK_SCENARIO(handoff_child_defers_via_sentinel_exit_code, running),
    VESK_IGNORED_SCENARIO(chain_root_still_uses_stdio_relay, one_build,
                          "negative-control: long-running subprocess fixture deferred; positive "
                          "assertion in handoff_child_defers_via_sentinel_exit_code"),
    VESK_SCENARIO(nested_psyche_layout, one_build),
    VESK_SCENARIO(psyche_relocate_on_start, one_build),
    VESK_SCENARIO(psyche_wrapper_5arg_argv_backward_compat, one_build),
};

}  // namespace

std::string_view scenario_set_name() {
  return "handoff_integration";
}

std::span<const ScenarioDescriptor> scenario_table() {
  return kScenarios;
}

}  // namespace suite
