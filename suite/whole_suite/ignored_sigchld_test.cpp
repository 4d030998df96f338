// A suite started by a parent that ignores SIGCHLD still waits for its tools:
// every scenario that is not ignored passes.
#include <gtest/gtest.h>

#include <string>

#include "whole_suite/suite_child.h"

namespace {

TEST(SuiteUnderAParentIgnoringSigchld, RunsEveryScenario) {
  const std::size_t listed = whole_suite::listed_scenarios();
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(run, {{}, {}, {IGNORING_SIGCHLD_EXE}});
  const std::string output = run.result.out + run.result.err;
  EXPECT_EQ(run.result.exit_code, 0) << output;
  EXPECT_NE(output.find(whole_suite::passed_line(listed - whole_suite::kIgnoredScenarios)),
            std::string::npos)
      << output;
  whole_suite::expect_nothing_left_behind(run);
}

}  // namespace
