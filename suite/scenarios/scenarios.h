// Scenario bodies: functions without arguments that return when every check
// holds and end at their first failing check.
#pragma once

namespace scenarios {

// Plugin manifest lookup (manifest_lookup.cpp)
void extract_from_valid_manifest();
void extract_from_missing_plugin();

// Same-file comparison (same_file.cpp)
void is_same_file_literal_path_equality();
void is_same_file_nonexistent_pair_returns_false();

// No usable newer copy: the tool runs the command itself (pass_through.cpp)
void handoff_none_when_manifest_missing_passes_through();
void handoff_none_when_manifest_malformed_passes_through();
void handoff_none_when_kiv_nubrae_missing();
void handoff_none_when_installpath_has_no_binary();
void handoff_none_when_installpath_points_to_same_binary();

// Re-execution into a newer copy (trampoline.cpp)
void trampoline_forwards_to_new_binary();
void trampoline_guard_breaks_infinite_loop();

// Handoff children (handoff_child.cpp)
void handoff_child_env_bypasses_duplicate_guard();
void handoff_child_does_not_wipe_inbox();
void handoff_child_defers_via_sentinel_exit_code();
void chain_root_still_uses_stdio_relay();

// Under a wrapper (under_wrapper.cpp)
void under_wrapper_env_causes_exit_2_and_defer_tag();
void under_wrapper_env_without_handoff_polls_normally();

// Psyche perch layout (psyche_layout.cpp)
void nested_psyche_layout();
void psyche_relocate_on_start();

// Legacy argument vectors (argv_compat.cpp)
void psyche_wrapper_5arg_argv_backward_compat();

}  // namespace scenarios
