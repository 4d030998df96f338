// Interrupting the suite mid-scenario: it ends the running tool and whatever
// that started, removes the scenario's temporary directories, says so, and
// exits with 128 + the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "whole_suite/suite_child.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The scenario's second run polls for two seconds as a handoff child.
constexpr char kScenario[] = "handoff_child_env_bypasses_duplicate_guard";
constexpr char kBypassRun[] = "VESK_HANDOFF_CHILD=1";

using whole_suite::command_line;

// Waits until the suite runs a poll as a handoff child (the twenty's bypass
// poll, the extended set's relayed copy); returns the suite's pid.
std::optional<pid_t> suite_polling(const std::string& marker,
                                   const std::string& suite_name = "handoff_integration") {
  for (auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until;) {
    std::optional<pid_t> suite;
    bool polling = false;
    for (pid_t pid : whole_suite::processes_with_marker(marker)) {
      const std::string line = command_line(pid);
      if (line.find(suite_name) != std::string::npos) suite = pid;
      if (line.find(" poll ") != std::string::npos && whole_suite::environment_has(pid, kBypassRun))
        polling = true;
    }
    if (suite && polling) return suite;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

struct Interruption {
  const char* name;
  int signal;
  int status;
};

void PrintTo(const Interruption& interruption, std::ostream* out) {
  *out << interruption.name;
}

class InterruptedSuite : public testing::TestWithParam<Interruption> {};

TEST_P(InterruptedSuite, EndsItsToolsRemovesItsDirectoriesAndSaysSo) {
  const Interruption& interruption = GetParam();
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  std::thread suite([&] {
    whole_suite::run_suite(run, {{"--gtest_filter=" + std::string(kScenario)}, {}, {}});
  });
  const std::optional<pid_t> pid = suite_polling(run.marker);
  if (pid) ::kill(*pid, interruption.signal);
  suite.join();
  ASSERT_TRUE(pid) << "the scenario never reached its bypass poll:\n"
                   << run.result.out << run.result.err;
  EXPECT_EQ(run.result.exit_code, interruption.status) << run.result.out << run.result.err;
  EXPECT_NE(run.result.err.find(std::string("interrupted by ") + interruption.name),
            std::string::npos)
      << run.result.err;
  whole_suite::expect_nothing_left_behind(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedSuite,
                         testing::Values(Interruption{"SIGINT", SIGINT, 130},
                                         Interruption{"SIGTERM", SIGTERM, 143},
                                         Interruption{"SIGHUP", SIGHUP, 129},
                                         Interruption{"SIGQUIT", SIGQUIT, 131}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under nohup the suite keeps ignoring hangups, as its parent asked.
TEST(InterruptedSuite, AHangupIgnoredByItsParentStaysIgnored) {
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  std::thread suite([&] {
    whole_suite::run_suite(run,
                           {{"--gtest_filter=" + std::string(kScenario)}, {}, {"/usr/bin/nohup"}});
  });
  const std::optional<pid_t> pid = suite_polling(run.marker);
  if (pid) ::kill(*pid, SIGHUP);
  suite.join();
  ASSERT_TRUE(pid) << "the scenario never reached its bypass poll:\n"
                   << run.result.out << run.result.err;
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
  whole_suite::expect_nothing_left_behind(run);
}

// Kept for inspection, the directories stay, and the output says where; the
// copy of a tool that --tool named is no scenario's and goes all the same.
void expect_scenario_dirs_kept(std::vector<std::string> args) {
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  args.push_back("--gtest_filter=" + std::string(kScenario));
  args.push_back("--keep-failed-dirs");
  std::thread suite([&] { whole_suite::run_suite(run, {args, {}, {}}); });
  const std::optional<pid_t> pid = suite_polling(run.marker);
  if (pid) ::kill(*pid, SIGINT);
  suite.join();
  ASSERT_TRUE(pid) << "the scenario never reached its bypass poll:\n"
                   << run.result.out << run.result.err;
  EXPECT_EQ(run.result.exit_code, 130) << run.result.err;
  int kept = 0;
  for (const auto& dir : fs::directory_iterator(run.tmpdir.path())) {
    ++kept;
    EXPECT_NE(run.result.err.find("kept for " + std::string(kScenario) +
                                  " (interrupted): " + dir.path().string() + "\n"),
              std::string::npos)
        << run.result.err;
  }
  EXPECT_EQ(kept, 2) << "the scenario's two sandboxed homes";
  EXPECT_TRUE(whole_suite::processes_with_marker(run.marker).empty());
}

TEST(InterruptedSuite, KeepsTheDirectoriesWhenAskedTo) {
  expect_scenario_dirs_kept({});
}

TEST(InterruptedSuite, KeepsNoCopyOfANamedTool) {
  std::error_code error;
  const platform::TempDir tools = platform::TempDir::create(error);
  ASSERT_FALSE(error) << error.message();
  const fs::path named = tools.path() / "vesk-1.12";
  fs::copy_file(TOOL_EXE, named);
  expect_scenario_dirs_kept({"--tool=" + named.string()});
}

// The check command passes an interruption on to the set it runs, once,
// and ends when the set has cleaned up: with its status, nothing left running
// or in TMPDIR, and no report.
TEST(InterruptedCheckCommand, EndsTheRunningSetWhichCleansUp) {
  std::error_code error;
  const platform::TempDir files = platform::TempDir::create(error);
  ASSERT_FALSE(error) << error.message();
  const fs::path report = files.path() / "report.xml";
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  std::thread check([&] {
    whole_suite::run_suite(
        run, {{"--gtest_filter=" + std::string(kScenario), "--junit=" + report.string(), TOOL_EXE},
              {},
              {},
              CHECK_COMMAND_EXE});
  });
  // The command itself, not one of its ties (vesk-handoff-check --run-tied).
  const std::optional<pid_t> pid = suite_polling(run.marker, "vesk-handoff-check --gtest_filter=");
  if (pid) ::kill(*pid, SIGINT);
  check.join();
  ASSERT_TRUE(pid) << "the scenario never reached its bypass poll:\n"
                   << run.result.out << run.result.err;
  EXPECT_EQ(run.result.exit_code, 130) << run.result.out << run.result.err;
  EXPECT_NE(run.result.err.find("handoff_integration: run interrupted by SIGINT"),
            std::string::npos)
      << run.result.err;
  EXPECT_FALSE(fs::exists(report));
  whole_suite::expect_nothing_left_behind(run);
}

// Mid-relay, the chain root runs in the background and its copy below it:
// the interruption ends both, as it ends every tool run.
TEST(InterruptedSuite, EndsARelayInTheBackground) {
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  std::thread suite([&] {
    whole_suite::run_suite(
        run, {{"--gtest_filter=ending_relaying_chain_root_ends_its_copy"}, {}, {}, EXTENDED_EXE});
  });
  const std::optional<pid_t> pid = suite_polling(run.marker, "handoff_extended");
  if (pid) ::kill(*pid, SIGINT);
  suite.join();
  ASSERT_TRUE(pid) << "the scenario never reached its relay:\n" << run.result.out << run.result.err;
  EXPECT_EQ(run.result.exit_code, 130) << run.result.out << run.result.err;
  EXPECT_NE(run.result.err.find("handoff_extended: run interrupted by SIGINT"), std::string::npos)
      << run.result.err;
  whole_suite::expect_nothing_left_behind(run);
}

}  // namespace
