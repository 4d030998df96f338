/*
 * Expands a list of builds into the ordered runs of a pair check, whose labels then tell the
 * report's suites of one set apart.
 */
#include "check_command/pair_plan.h"

namespace check_command {

std::vector<BuildRun> pair_check_runs(std::span<const std::string> builds, bool both_ways) {
  std::vector<BuildRun> runs;
  for (const std::string& build : builds)
    runs.push_back({build, build, std::nullopt});
  // Four builds give 3, 2 and 1 upgrades at distances 1, 2 and 3; a single build or none gives no
  // pair.
  for (std::size_t distance = 1; distance < builds.size(); ++distance) {
    for (std::size_t older = 0; older + distance < builds.size(); ++older) {
      const std::string& old_build = builds[older];
      const std::string& new_build = builds[older + distance];
      runs.push_back({old_build + " -> " + new_build, old_build, new_build});
      if (both_ways) runs.push_back({new_build + " -> " + old_build, new_build, old_build});
    }
  }
  return runs;
}

std::string suite_name(std::string_view set, const BuildRun& run) {
  return std::string(set) + " [" + run.label + "]";
}

}  // namespace check_command
