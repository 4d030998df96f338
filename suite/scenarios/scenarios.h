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

// Handoff children (handoff_child.cpp)
void chain_root_still_uses_stdio_relay();

}  // namespace scenarios
