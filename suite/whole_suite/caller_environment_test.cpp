// The verdict does not depend on the shell the suite is started from: a
// caller in which the tool is active exports its switches and data
// locations, which tool runs leave out, saying so once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "whole_suite/suite_child.h"

namespace {

// What a shell inside a session of the tool, or under its wrapper, holds.
const std::vector<std::pair<std::string, std::string>> kToolVariables = {
    {"VESK_HANDOFF_CHILD", "1"},
    {"VESK_UNDER_WRAPPER", "1"},
    {"KIV_TRAMPOLINE_GUARD", "1"},
    {"VESK_SESSION_ID", "someone-else"},
    {"KIV_HOME", "/nonexistent/.kiv"}};

struct CallerSetRow {
  const char* name;
  std::string executable;  // empty: the twenty's
  const char* filter;      // the extended set: the relays, which run copies as handoff children
};

void PrintTo(const CallerSetRow& row, std::ostream* out) {
  *out << row.name;
}

const CallerSetRow kCallerSets[] = {
    {"handoff_integration", "", "*"},
    {"handoff_extended", EXTENDED_EXE,
     "chain_root_relays_to_copy_installed_while_listening:messages_survive_chain_root_relay:"
     "chain_root_relays_on_when_its_copy_bubbles"},
};

class CallerEnvironment : public testing::TestWithParam<CallerSetRow> {};

TEST_P(CallerEnvironment, TheToolsVariablesAreLeftOutAndEveryScenarioPasses) {
  const CallerSetRow& set = GetParam();
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(
      run, {{std::string("--gtest_filter=") + set.filter}, kToolVariables, {}, set.executable});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
  const std::string notice = std::string(set.name) + ": the tool runs leave out the caller's ";
  const auto at = run.result.err.find(notice);
  ASSERT_NE(at, std::string::npos) << run.result.err;
  EXPECT_EQ(run.result.err.find(notice, at + 1), std::string::npos) << "said more than once";
  const std::string line = run.result.err.substr(at, run.result.err.find('\n', at) - at);
  for (const auto& [name, value] : kToolVariables)
    EXPECT_NE(line.find(name), std::string::npos) << name << " not named in: " << line;
  whole_suite::expect_nothing_left_behind(run);
}

INSTANTIATE_TEST_SUITE_P(Sets, CallerEnvironment, testing::ValuesIn(kCallerSets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
