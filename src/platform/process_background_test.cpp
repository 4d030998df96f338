// Runs started in the background on POSIX: output arrives as it comes and
// never stalls the program, and the ways to end one reach what they say.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "platform/process_scope.h"
#include "platform/testing/first_line.h"
#include "platform/testing/process_state_posix.h"

namespace {

using platform::ProcessResult;
using platform::RunningProcess;
using platform_testing::ends_soon;
using platform_testing::first_line;
using platform_testing::gone;
using platform_testing::running;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kLong{20000};
constexpr milliseconds kShortGrace{300};
const std::string kLongMs = std::to_string(kLong.count());

RunningProcess start(std::vector<std::string> args) {
  RunningProcess run;
  const std::error_code error =
      platform::start_process({FAKE_TOOL_EXE, std::move(args), {}, std::nullopt}, run);
  EXPECT_FALSE(error) << error.message();
  return run;
}

ProcessResult finish(RunningProcess& run) {
  ProcessResult result;
  const std::error_code error = run.finish(result);
  EXPECT_FALSE(error) << error.message();
  EXPECT_FALSE(run) << "a finished run still holds its program";
  return result;
}

pid_t pid_in(const std::string& line) {
  const pid_t pid = static_cast<pid_t>(std::atoi(line.c_str()));
  EXPECT_GT(pid, 0) << "no pid in '" << line << "'";
  return pid;
}

// Ends a process that a failing test left behind.
void clean_up(pid_t pid) {
  if (pid > 0 && running(pid)) ::kill(pid, SIGKILL);
}

TEST(BackgroundRun, OutputArrivesWhileTheProgramRuns) {
  // stderr first: once stdout has its line, both pipes hold what the
  // program wrote before the kill.
  RunningProcess run = start({"err", "also\n", "out", "ready\n", "sleep", kLongMs});
  EXPECT_EQ(first_line(run, kLong), "ready");
  EXPECT_FALSE(run.wait_for_exit(Clock::now())) << "it sleeps for long";
  ASSERT_FALSE(run.kill());
  const ProcessResult result = finish(run);
  EXPECT_EQ(result.out, "ready\n");
  EXPECT_EQ(result.err, "also\n");
  EXPECT_EQ(result.exit_code, std::nullopt);
}

// Nothing asks for the output while the program writes megabytes to both
// streams: were the pipes not read as it comes, it would block for good.
TEST(BackgroundRun, AProgramThatWritesMuchIsNeverStalled) {
  constexpr std::size_t kSize = 4 * 1024 * 1024;
  RunningProcess run = start({"bulk", std::to_string(kSize)});
  EXPECT_TRUE(run.wait_for_exit(Clock::now() + kLong));
  const ProcessResult result = finish(run);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out.size(), kSize);
  EXPECT_EQ(result.err.size(), kSize);
}

// Asking the program to end, or killing it, reaches the program alone, so
// that it is the program that passes a request on; what it started ends
// with the scope.
struct Ending {
  const char* name;
  std::error_code (*end)(RunningProcess& run);
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

const Ending kEndings[] = {
    {"Terminate", [](RunningProcess& run) { return run.terminate(kLong); }},
    {"Kill", [](RunningProcess& run) { return run.kill(); }},
};

class EndingABackgroundRun : public testing::TestWithParam<Ending> {};

TEST_P(EndingABackgroundRun, EndsTheProgramAloneAndTheScopeTheRest) {
  pid_t left = 0;
  {
    const platform::ProcessScope scope;
    RunningProcess run = start({"orphan", kLongMs, "sleep", kLongMs});
    left = pid_in(first_line(run, kLong));
    const auto begin = Clock::now();
    ASSERT_FALSE(GetParam().end(run));
    const ProcessResult result = finish(run);
    EXPECT_LT(Clock::now() - begin, kLong / 2) << "the program was not ended at once";
    EXPECT_EQ(result.exit_code, std::nullopt);
    EXPECT_TRUE(running(left)) << "the end reached what the program started";
  }
  EXPECT_TRUE(gone(left)) << "pid " << left << " outlived its scope";
  clean_up(left);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingABackgroundRun, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BackgroundRun, TerminateEndsAProgramThatIgnoresItAfterTheGrace) {
  RunningProcess run =
      start({"ignore", std::to_string(SIGTERM), "out", "ready\n", "sleep", kLongMs});
  ASSERT_EQ(first_line(run, kLong), "ready");
  const auto begin = Clock::now();
  ASSERT_FALSE(run.terminate(kShortGrace));
  const ProcessResult result = finish(run);
  EXPECT_GE(Clock::now() - begin, kShortGrace);
  EXPECT_LT(Clock::now() - begin, kLong / 2);
  EXPECT_EQ(result.exit_code, std::nullopt);
}

// A run dropped unfinished (a scenario that failed on the way) ends with
// everything it started.
TEST(BackgroundRun, ARunLeftUnfinishedEndsWithItsTree) {
  pid_t left = 0;
  {
    const RunningProcess run = start({"orphan", kLongMs, "sleep", kLongMs});
    left = pid_in(first_line(run, kLong));
  }
  EXPECT_TRUE(ends_soon(left)) << "pid " << left << " outlived its run";
  clean_up(left);
}

}  // namespace
