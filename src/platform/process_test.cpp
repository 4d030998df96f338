#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "platform/process_posix_internal.h"
#include "platform/temp_dir.h"
#include "platform/testing/process_state_posix.h"

namespace {

using platform::ProcessOptions;
using platform::ProcessResult;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Env = std::vector<std::pair<std::string, std::string>>;
using platform_testing::ends_soon;
using namespace std::string_literals;

// Long enough that a run waiting for it stands out, short enough that a
// failing test still ends.
constexpr milliseconds kLong{20000};
constexpr milliseconds kShortLimit{300};

std::error_code run_with_periodic_exit_check(const ProcessOptions& options, ProcessResult& result) {
  return platform::posix::run_process(options, result, platform::posix::ExitWatch::periodic_check);
}

struct Runner {
  const char* name;
  std::error_code (*run)(const ProcessOptions&, ProcessResult&);
};

void PrintTo(const Runner& runner, std::ostream* out) {
  *out << runner.name;
}

const Runner kRunners[] = {
    {"Default", platform::run_process},
    {"PeriodicExitCheck", run_with_periodic_exit_check},
};

std::string ms(milliseconds duration) {
  return std::to_string(duration.count());
}

// What fake_tool's `bulk N` writes to each stream.
std::string bulk_text(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

class RunProcess : public testing::TestWithParam<Runner> {
 protected:
  static void SetUpTestSuite() {
    ::setenv("FIXTURES_TEST_OUTSIDE", "outside", 1);
    ::setenv("FIXTURES_TEST_REPLACED", "old", 1);
  }

  ProcessResult run(std::vector<std::string> args, Env env = {},
                    std::optional<milliseconds> limit = std::nullopt) {
    const ProcessOptions options{FAKE_TOOL_EXE, std::move(args), std::move(env), limit};
    ProcessResult result;
    const std::error_code error = GetParam().run(options, result);
    EXPECT_FALSE(error) << error.message();
    return result;
  }
};

TEST_P(RunProcess, PassesExitCodesThrough) {
  for (int code : {0, 1, 2, 42, 255}) {
    const ProcessResult result = run({"exit", std::to_string(code)});
    EXPECT_EQ(result.exit_code, code);
    EXPECT_FALSE(result.timed_out);
  }
}

TEST_P(RunProcess, CapturesBothStreamsByteForByte) {
  const ProcessResult result =
      run({"out", "hello ", "err", "warning", "outhex", "00ffc328", "out", "world"});
  EXPECT_EQ(result.out, "hello \0\xff\xc3(world"s);
  EXPECT_EQ(result.err, "warning");
  EXPECT_EQ(result.exit_code, 0);
}

// A runner that read one stream after the other would leave the tool blocked
// on the full pipe of the other stream.
TEST_P(RunProcess, ReadsMegabytesFromBothStreamsAtOnce) {
  constexpr std::size_t kSize = 4 * 1024 * 1024;
  const ProcessResult result = run({"bulk", std::to_string(kSize)}, {}, kLong);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_EQ(result.out.size(), kSize);
  ASSERT_EQ(result.err.size(), kSize);
  const std::string expected = bulk_text(kSize);
  EXPECT_TRUE(result.out == expected);
  EXPECT_TRUE(result.err == expected);
}

TEST_P(RunProcess, ChildSeesTheSuitesEnvironmentWithTheAdditions) {
  const ProcessResult result = run({"env", "FIXTURES_TEST_ADDED", "env", "FIXTURES_TEST_OUTSIDE",
                                    "env", "FIXTURES_TEST_REPLACED", "env", "FIXTURES_TEST_TWICE",
                                    "env", "FIXTURES_TEST_EMPTY", "env", "PATH"},
                                   {{"FIXTURES_TEST_ADDED", "added"},
                                    {"FIXTURES_TEST_REPLACED", "new"},
                                    {"FIXTURES_TEST_TWICE", "first"},
                                    {"FIXTURES_TEST_TWICE", "second"},
                                    {"FIXTURES_TEST_EMPTY", ""}});
  EXPECT_EQ(result.out, "added\noutside\nnew\nsecond\n\n"s + ::getenv("PATH") + "\n");
  // The additions exist in the child only.
  EXPECT_EQ(::getenv("FIXTURES_TEST_ADDED"), nullptr);
  EXPECT_STREQ(::getenv("FIXTURES_TEST_REPLACED"), "old");
}

TEST_P(RunProcess, TimeLimitEndsTheToolAndKeepsWhatItWrote) {
  const auto start = Clock::now();
  const ProcessResult result =
      run({"out", "before", "err", "also before", "sleep", ms(kLong)}, {}, kShortLimit);
  EXPECT_LT(Clock::now() - start, kLong / 2);
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.exit_code, std::nullopt);
  EXPECT_EQ(result.out, "before");
  EXPECT_EQ(result.err, "also before");
}

TEST_P(RunProcess, TimeLimitEndsEverythingTheToolStarted) {
  const auto start = Clock::now();
  const ProcessResult result = run({"orphan", ms(kLong), "sleep", ms(kLong)}, {}, kShortLimit);
  EXPECT_LT(Clock::now() - start, kLong / 2);
  EXPECT_TRUE(result.timed_out);
  const pid_t orphan = std::stoi(result.out);
  ASSERT_GT(orphan, 0);
  EXPECT_TRUE(ends_soon(orphan)) << "pid " << orphan << " outlived the run";
  ::kill(orphan, SIGKILL);
}

// A tool may leave a process behind that still holds its output pipes; the
// run reads briefly after the tool's exit and returns. Outside a process
// scope, that process ends with the run (process_scope_test.cpp has the
// scopes).
TEST_P(RunProcess, ChildLeftHoldingThePipesNeitherHoldsNorOutlivesTheRun) {
  const auto start = Clock::now();
  const ProcessResult result = run({"out", "start\n", "orphan", ms(kLong), "out", "end\n"});
  EXPECT_LT(Clock::now() - start, kLong / 2);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(result.timed_out);
  const auto lines = result.out.find('\n');
  ASSERT_NE(lines, std::string::npos);
  const pid_t orphan = std::stoi(result.out.substr(lines + 1));
  EXPECT_EQ(result.out, "start\n" + std::to_string(orphan) + "\nend\n");
  EXPECT_TRUE(ends_soon(orphan)) << "pid " << orphan << " outlived the run";
  ::kill(orphan, SIGKILL);
}

TEST_P(RunProcess, ToolEndingWithinItsLimitIsNotTimedOut) {
  const ProcessResult result = run({"sleep", "50", "exit", "3"}, {}, kLong);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 3);
}

TEST_P(RunProcess, ToolKilledBySignalHasNoExitCode) {
  const ProcessResult result = run({"out", "x", "raise", std::to_string(SIGKILL)});
  EXPECT_EQ(result.exit_code, std::nullopt);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, "x");
}

// Whatever the suite inherited (an ignored or blocked signal from the shell
// that started it) does not reach the tool.
TEST_P(RunProcess, ToolStartsWithDefaultSignalHandling) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_action {};
  ASSERT_EQ(::sigaction(SIGTERM, &ignore, &old_action), 0);
  sigset_t term;
  sigset_t old_mask;
  ::sigemptyset(&term);
  ::sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &old_mask), 0);
  const ProcessResult result = run({"raise", std::to_string(SIGTERM), "out", "survived"});
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGTERM, &old_action, nullptr);
  EXPECT_EQ(result.exit_code, std::nullopt);
  EXPECT_EQ(result.out, "");
}

TEST_P(RunProcess, ToolReadsAnEmptyInput) {
  const ProcessResult result = run({"in"}, {}, kLong);
  EXPECT_FALSE(result.timed_out) << "standard input was left open";
  EXPECT_EQ(result.out, "0\n");
}

TEST_P(RunProcess, ToolGetsOnlyItsThreeStandardStreams) {
  const int inheritable = ::dup(STDERR_FILENO);  // no close-on-exec
  ASSERT_GE(inheritable, 0);
  const ProcessResult result = run({"fds"});
  ::close(inheritable);
  EXPECT_EQ(result.out, "0 1 2\n");
}

// Runs started together on several threads neither see each other's pipes
// nor wait for each other's children.
TEST_P(RunProcess, RunsOnSeveralThreadsStayApart) {
  constexpr int kThreads = 4;
  constexpr int kRunsEach = 3;
  constexpr std::size_t kSize = 300 * 1000;
  std::vector<ProcessResult> results(kThreads * kRunsEach);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRunsEach; ++r) {
        const ProcessOptions options{
            FAKE_TOOL_EXE, {"fds", "bulk", std::to_string(kSize)}, {}, kLong};
        GetParam().run(options, results[t * kRunsEach + r]);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  const std::string expected = "0 1 2\n" + bulk_text(kSize);
  for (const ProcessResult& result : results) {
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.out == expected) << result.out.substr(0, 40);
  }
}

INSTANTIATE_TEST_SUITE_P(ExitWatches, RunProcess, testing::ValuesIn(kRunners),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartFailure {
  const char* what;
  std::filesystem::path program;
  std::errc expected;
};

TEST(RunProcessFailure, ProgramThatCannotStartIsAnError) {
  std::error_code error;
  const platform::TempDir dir = platform::TempDir::create(error);
  ASSERT_FALSE(error) << error.message();
  const auto plain_file = dir.path() / "not-a-program";
  std::ofstream(plain_file) << "text";
  const StartFailure cases[] = {
      {"missing", dir.path() / "missing", std::errc::no_such_file_or_directory},
      {"directory", dir.path(), std::errc::permission_denied},
      {"not executable", plain_file, std::errc::permission_denied},
  };
  for (const StartFailure& c : cases) {
    ProcessResult result;
    error = platform::run_process({c.program, {"out", "x"}, {}, std::nullopt}, result);
    EXPECT_EQ(error, c.expected) << c.what << ": " << error.message();
    EXPECT_EQ(result.out, "") << c.what;
  }
}

}  // namespace
