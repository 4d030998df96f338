// What a pair check runs: each build alone, then each upgrade as a pair of
// builds (the older one running, the newer one installed as its copy), and
// with both ways each rollback too.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace check_command {

struct BuildRun {
  std::string label;                // the build, or the pair "OLD -> NEW", as the builds were given
  std::string tool;                 // the build alone, or the running build of a pair
  std::optional<std::string> copy;  // a pair's newer copy; none: the build alone
};

// `builds` oldest first: each alone in their order, then the upgrades i -> j
// (i < j) nearest first (A -> B, B -> C, A -> C), each followed by its
// rollback j -> i when `both_ways`.
std::vector<BuildRun> pair_check_runs(std::span<const std::string> builds, bool both_ways);

// A report's test suite for `set` in run `run`: "SET [LABEL]".
std::string suite_name(std::string_view set, const BuildRun& run);

}  // namespace check_command
