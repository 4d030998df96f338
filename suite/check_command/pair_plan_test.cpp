// What a pair check runs, and in which order its suites come.
#include "check_command/pair_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_command/scenario_sets.h"

namespace {

using check_command::BuildRun;

// Flattens each run to one line, so that a single comparison checks labels, builds and order
// together. A run without a copy shows no --copy at all, which keeps it distinct from one with an
// empty copy.
std::vector<std::string> described(const std::vector<BuildRun>& runs) {
  std::vector<std::string> text;
  for (const BuildRun& run : runs)
    text.push_back(run.label + ": --tool=" + run.tool + (run.copy ? " --copy=" + *run.copy : ""));
  return text;
}

TEST(PairCheckRuns, EachBuildAloneThenEveryUpgradeNearestFirst) {
  // Four builds make 4 single runs and 3 + 2 + 1 upgrades, ten in all, with more than one pair at
  // distance 2, so the order within a distance is checked beyond the neighbours too.
  const std::vector<std::string> builds = {"a", "b", "c", "d"};
  EXPECT_EQ(described(check_command::pair_check_runs(builds, false)),
            (std::vector<std::string>{"a: --tool=a", "b: --tool=b", "c: --tool=c", "d: --tool=d",
                                      "a -> b: --tool=a --copy=b", "b -> c: --tool=b --copy=c",
                                      "c -> d: --tool=c --copy=d", "a -> c: --tool=a --copy=c",
                                      "b -> d: --tool=b --copy=d", "a -> d: --tool=a --copy=d"}));
}

TEST(PairCheckRuns, BothWaysAddsEachRollbackAfterItsUpgrade) {
  const std::vector<std::string> builds = {"old/vesk", "new/vesk"};
  EXPECT_EQ(described(check_command::pair_check_runs(builds, true)),
            (std::vector<std::string>{"old/vesk: --tool=old/vesk", "new/vesk: --tool=new/vesk",
                                      "old/vesk -> new/vesk: --tool=old/vesk --copy=new/vesk",
                                      "new/vesk -> old/vesk: --tool=new/vesk --copy=old/vesk"}));
  // Index 3 is the rollback: the two single builds come first, then the upgrade at index 2.
  EXPECT_EQ(check_command::suite_name("handoff_extended",
                                      check_command::pair_check_runs(builds, true)[3]),
            "handoff_extended [new/vesk -> old/vesk]");
}

// The sets' listing says each scenario's side; a pair runs all but those of
// one build, and one whose listing says no side.
TEST(ListedScenarios, CarryTheirSideAndAPairSkipsOnlyOneBuildScenarios) {
  // The set's own line is no scenario, so four remain of five lines. Line b ends in CRLF, and its
  // carriage return must not become part of the side.
  const auto listed = check_command::listed_scenarios(
      "handoff_extended.\n  a  # side: one-build\n  b  # side: both\r\n  c  # side: running\n"
      "  d\n");
  ASSERT_EQ(listed.size(), 4U);
  std::string text;
  for (const auto& scenario : listed)
    text += scenario.name + "=" + scenario.side + (runs_as_pair(scenario) ? " pair" : "") + ";";
  // The empty side of d still counts as a pair scenario; a is the one left out.
  EXPECT_EQ(text, "a=one-build;b=both pair;c=running pair;d= pair;");
}

}  // namespace
