// Runs started in the background: output arrives as it comes and never
// stalls the program, and the ways to end one reach what they say.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/process_scope.h"
#include "platform/testing/fake_tool.h"
#include "platform/testing/first_line.h"
#include "platform/testing/watched_process.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

using platform::ProcessResult;
using platform::RunningProcess;
using platform_testing::first_line;
using platform_testing::kEndedExitCode;
using platform_testing::kLeaveHoldingThePipes;
using platform_testing::WatchedProcess;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

using platform_testing::kLong;
using platform_testing::kLongMs;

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
  EXPECT_EQ(result.exit_code, kEndedExitCode);
#ifdef _WIN32
  EXPECT_TRUE(result.ended_by_suite);
#else
  EXPECT_EQ(result.signal, SIGKILL);
#endif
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

// While it runs, a background run keeps each stream up to the bound and
// counts the rest; the program is not held up by what is not kept.
TEST(BackgroundRun, KeepsEachStreamUpToItsBoundAndCountsTheRest) {
  constexpr std::uint64_t kBound = platform::kKeptStreamBytes;
  // The progress is looked at seldom: each look copies what is kept (up to
  // 32 MiB here) under the lock that the reader threads take for every
  // piece they add, and under Wine on a busy machine a look takes 0.2 to
  // 0.5 s. Looks every 20 ms held the readers back most of the time.
  constexpr milliseconds kLookInterval{1000};
  // 32 MiB through Wine's pipes take 0.6 s on an idle machine and up to
  // half a minute with 10 to 15 busy processes per core: the wait gives
  // them as long as run_process is given for the same bytes
  // (process_test.cpp).
  constexpr auto kWriteLimit = 3 * kLong;
  const std::string beyond = std::to_string(kBound + 1);
  RunningProcess run = start({"bulkout", beyond, "bulkerr", beyond, "sleep", kLongMs});
  RunningProcess::Progress progress = run.progress();
  for (const auto until = Clock::now() + kWriteLimit;
       progress.err_size <= kBound && Clock::now() < until; progress = run.progress()) {
    std::this_thread::sleep_for(kLookInterval);
  }
  EXPECT_FALSE(progress.exited) << "it sleeps for long once it has written";
  EXPECT_EQ(progress.out_size, kBound + 1);
  EXPECT_EQ(progress.err_size, kBound + 1);
  EXPECT_EQ(progress.out.size(), kBound);
  EXPECT_EQ(progress.err.size(), kBound);
  ASSERT_FALSE(run.kill());
  const ProcessResult result = finish(run);
  EXPECT_EQ(result.out_size, kBound + 1);
  EXPECT_EQ(result.err_size, kBound + 1);
  EXPECT_TRUE(result.out == platform_testing::bulk_bytes(0, kBound));
  EXPECT_TRUE(result.err == platform_testing::bulk_bytes(0, kBound));
}

// Asking the program to end (POSIX), or killing it, reaches the program
// alone, so that it is the program that passes a request on; what it started
// ends with the scope.
struct Ending {
  const char* name;
  std::error_code (*end)(RunningProcess& run);
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

const Ending kEndings[] = {
#ifndef _WIN32
    {"Terminate", [](RunningProcess& run) { return run.terminate(kLong); }},
#endif
    {"Kill", [](RunningProcess& run) { return run.kill(); }},
};

class EndingABackgroundRun : public testing::TestWithParam<Ending> {};

TEST_P(EndingABackgroundRun, EndsTheProgramAloneAndTheScopeTheRest) {
  std::optional<WatchedProcess> left;
  {
    const platform::ProcessScope scope;
    RunningProcess run = start({kLeaveHoldingThePipes, kLongMs, "sleep", kLongMs});
    left.emplace(first_line(run, kLong));
    const auto begin = Clock::now();
    ASSERT_FALSE(GetParam().end(run));
    const ProcessResult result = finish(run);
    EXPECT_LT(Clock::now() - begin, kLong / 2) << "the program was not ended at once";
    EXPECT_EQ(result.exit_code, kEndedExitCode);
    EXPECT_TRUE(left->running()) << "the end reached what the program started";
  }
  EXPECT_TRUE(left->gone()) << "process " << left->id() << " outlived its scope";
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingABackgroundRun, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// A program without a console of its own has no request to take: asking it
// to end ends its job, the program and everything it started.
TEST(BackgroundRun, TerminateEndsTheProgramAndWhatItStarted) {
  const platform::ProcessScope scope;
  RunningProcess run = start({kLeaveHoldingThePipes, kLongMs, "sleep", kLongMs});
  const WatchedProcess left(first_line(run, kLong));
  ASSERT_FALSE(run.terminate(kLong));
  finish(run);
  EXPECT_TRUE(left.ends_soon()) << "what the program started outlived its job";
}
#else
TEST(BackgroundRun, TerminateEndsAProgramThatIgnoresItAfterTheGrace) {
  constexpr milliseconds kShortGrace{300};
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
#endif

// A run dropped unfinished (a scenario that failed on the way) ends with
// everything it started.
TEST(BackgroundRun, ARunLeftUnfinishedEndsWithItsTree) {
  std::optional<WatchedProcess> left;
  {
    const RunningProcess run = start({kLeaveHoldingThePipes, kLongMs, "sleep", kLongMs});
    left.emplace(first_line(run, kLong));
  }
  EXPECT_TRUE(left->ends_soon()) << "process " << left->id() << " outlived its run";
}

}  // namespace
