#include "runner/registry.h"
#include "scenarios/scenarios.h"

namespace suite {
namespace {

constexpr ScenarioDescriptor kScenarios[] = {
    VESK_SCENARIO(extract_from_valid_manifest),
    VESK_SCENARIO(extract_from_missing_plugin),
    VESK_SCENARIO(is_same_file_literal_path_equality),
    VESK_SCENARIO(is_same_file_nonexistent_pair_returns_false),
    VESK_SCENARIO(handoff_none_when_manifest_missing_passes_through),
    VESK_SCENARIO(handoff_none_when_manifest_malformed_passes_through),
    VESK_SCENARIO(handoff_none_when_kiv_nubrae_missing),
    VESK_SCENARIO(handoff_none_when_installpath_has_no_binary),
    VESK_SCENARIO(trampoline_forwards_to_new_binary),
    VESK_SCENARIO(trampoline_guard_breaks_infinite_loop),
    VESK_SCENARIO(handoff_child_env_bypasses_duplicate_guard),
    VESK_SCENARIO(handoff_child_does_not_wipe_inbox),
    VESK_SCENARIO(under_wrapper_env_causes_exit_2_and_defer_tag),
    VESK_SCENARIO(under_wrapper_env_without_handoff_polls_normally),
    VESK_SCENARIO(handoff_none_when_installpath_points_to_same_binary),
    VESK_SCENARIO(handoff_child_defers_via_sentinel_exit_code),
    VESK_IGNORED_SCENARIO(chain_root_still_uses_stdio_relay,
                          "negative-control: long-running subprocess fixture deferred; positive "
                          "assertion in handoff_child_defers_via_sentinel_exit_code"),
    VESK_SCENARIO(nested_psyche_layout),
    VESK_SCENARIO(psyche_relocate_on_start),
    VESK_SCENARIO(psyche_wrapper_5arg_argv_backward_compat),
};

}  // namespace

std::string_view scenario_set_name() {
  return "handoff_integration";
}

std::span<const ScenarioDescriptor> scenario_table() {
  return kScenarios;
}

}  // namespace suite
