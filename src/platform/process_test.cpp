// The process runner: a program's exit code and output as it gave them, the
// environment and the streams it starts with, time limits, and what it
// leaves running.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/own_environment.h"
#include "platform/process_liveness.h"
#include "platform/temp_dir.h"
#include "platform/testing/fake_tool.h"
#include "platform/testing/watched_process.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdint>

#include "platform/win32_handle.h"
#else
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/detail/process_posix_internal.h"
#endif

namespace {

using platform::ProcessOptions;
using platform::ProcessResult;
using platform_testing::kEndedExitCode;
using platform_testing::kLeaveHoldingThePipes;
using platform_testing::WatchedProcess;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Env = std::vector<std::pair<std::string, std::string>>;
using namespace std::string_literals;

using platform_testing::kLong;
using platform_testing::kStartLimit;

struct Runner {
  const char* name;
  std::error_code (*run)(const ProcessOptions&, ProcessResult&);
};

void PrintTo(const Runner& runner, std::ostream* out) {
  *out << runner.name;
}

#ifndef _WIN32
std::error_code run_with_periodic_exit_check(const ProcessOptions& options, ProcessResult& result) {
  return platform::posix::run_process(options, result, platform::posix::ExitWatch::periodic_check);
}

// Started by fork and exec rather than posix_spawn, where the system has a
// parent-death signal: the program must see the same start.
std::error_code run_ending_with_this_process(const ProcessOptions& options, ProcessResult& result) {
  ProcessOptions tied = options;
  tied.ends_with_this_process = true;
  return platform::run_process(tied, result);
}
#endif

// Every test runs once for each way the runner has of learning of the exit.
const Runner kRunners[] = {
    {"Default", platform::run_process},
#ifndef _WIN32
    {"PeriodicExitCheck", run_with_periodic_exit_check},
    {"EndsWithThisProcess", run_ending_with_this_process},
#endif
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
  ProcessResult run(std::vector<std::string> args, Env env = {},
                    std::optional<milliseconds> limit = std::nullopt,
                    std::size_t kept = platform::kKeptStreamBytes) {
    ProcessOptions options{FAKE_TOOL_EXE, std::move(args), std::move(env), limit};
    options.kept_stream_bytes = kept;
    ProcessResult result;
    const std::error_code error = GetParam().run(options, result);
    EXPECT_FALSE(error) << error.message();
    return result;
  }
};

TEST_P(RunProcess, PassesExitCodesThrough) {
  std::vector<int> codes = {0, 1, 2, 42, 255};
#ifdef _WIN32
  codes.push_back(259);  // STILL_ACTIVE: a runner that asked for the code would think it running
#endif
  for (int code : codes) {
    const ProcessResult result = run({"exit", std::to_string(code)});
    EXPECT_EQ(result.exit_code, code);
    EXPECT_FALSE(result.timed_out);
  }
}

// Line ends too arrive as written, untranslated.
TEST_P(RunProcess, CapturesBothStreamsByteForByte) {
  const ProcessResult result =
      run({"out", "hello\n", "err", "warning", "outhex", "00ffc3280d0a", "out", "world"});
  EXPECT_EQ(result.out, "hello\n\0\xff\xc3(\r\nworld"s);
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

// What a program writes beyond the bound is read and counted, not kept: the
// program runs to its end, never blocked on a full pipe, and the result
// says how much it wrote. The bound is the runner's, or one a run sets.
struct BoundCase {
  const char* name;
  std::vector<std::string> args;
  std::uint64_t out_size;
  std::uint64_t err_size;
  int exit_code = 0;
  std::optional<std::string> err = std::nullopt;  // the kept stderr; bulk text if none
};

TEST_P(RunProcess, KeepsEachStreamUpToItsBoundAndCountsTheRest) {
  for (const std::uint64_t bound :
       {std::uint64_t{platform::kKeptStreamBytes}, std::uint64_t{40000}}) {
    SCOPED_TRACE("bound " + std::to_string(bound));
    const auto size = [](std::uint64_t bytes) { return std::to_string(bytes); };
    const BoundCase cases[] = {
        {"stdout at the bound", {"bulkout", size(bound)}, bound, 0},
        {"stdout a byte beyond", {"bulkout", size(bound + 1)}, bound + 1, 0},
        {"stderr far beyond", {"bulkerr", size(3 * bound)}, 0, 3 * bound},
        {"both beyond at once", {"bulk", size(bound + 4096)}, bound + 4096, bound + 4096},
        {"beyond, then more output and an exit code",
         {"bulkout", size(bound + 1), "err", "done", "exit", "3"},
         bound + 1,
         4,
         3,
         "done"},
    };
    const std::string bulk = bulk_text(bound);
    const std::string_view kept = bulk;  // what is kept of a bulk stream: a prefix of this
    for (const BoundCase& c : cases) {
      SCOPED_TRACE(c.name);
      const ProcessResult result = bound == platform::kKeptStreamBytes
                                       ? run(c.args, {}, 3 * kLong)
                                       : run(c.args, {}, 3 * kLong, bound);
      ASSERT_FALSE(result.timed_out);
      EXPECT_EQ(result.exit_code, c.exit_code);
      EXPECT_EQ(result.out_size, c.out_size);
      EXPECT_EQ(result.err_size, c.err_size);
      EXPECT_TRUE(result.out == kept.substr(0, std::min(c.out_size, bound)));
      EXPECT_TRUE(c.err ? result.err == *c.err
                        : result.err == kept.substr(0, std::min(c.err_size, bound)));
    }
  }
}

#ifdef _WIN32
// Names are compared without regard to case, as Windows does: an addition
// spelled in lower case replaces the suite's variable.
TEST_P(RunProcess, ChildSeesTheSuitesEnvironmentWithTheAdditions) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"FIXTURES_TEST_OUTSIDE", L"outside"));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"FIXTURES_TEST_REPLACED", L"old"));
  const ProcessResult result = run({"env", "FIXTURES_TEST_ADDED", "env", "FIXTURES_TEST_OUTSIDE",
                                    "env", "FIXTURES_TEST_REPLACED", "env", "FIXTURES_TEST_TWICE",
                                    "env", "FIXTURES_TEST_UNICODE", "env", "PATH"},
                                   {{"FIXTURES_TEST_ADDED", "added"},
                                    {"fixtures_test_replaced", "new"},
                                    {"FIXTURES_TEST_TWICE", "first"},
                                    {"Fixtures_Test_Twice", "second"},
                                    {"FIXTURES_TEST_UNICODE", "caf\xc3\xa9 \xe6\x97\xa5"}});
  wchar_t path[32767];
  const DWORD length = ::GetEnvironmentVariableW(L"PATH", path, 32767);
  const std::string own_path(path, path + length);  // ASCII under Wine and on CI machines
  EXPECT_EQ(result.out,
            "added\noutside\nnew\nsecond\ncaf\xc3\xa9 \xe6\x97\xa5\n" + own_path + "\n");
  // The additions exist in the child only.
  EXPECT_EQ(::GetEnvironmentVariableW(L"FIXTURES_TEST_ADDED", nullptr, 0), 0u);
  wchar_t replaced[8] = {};
  ::GetEnvironmentVariableW(L"FIXTURES_TEST_REPLACED", replaced, 8);
  EXPECT_EQ(std::wstring(replaced), L"old");
}

// The C runtime's command-line rules: quotes and the backslashes before
// them are escaped, other backslashes are literal.
TEST_P(RunProcess, ArgumentsArriveExactlyAsGiven) {
  const std::string args[] = {
      "plain",           "",
      "two words",       "tab\there",
      R"(quote"inside)", R"("quoted")",
      R"(C:\dir\)",      R"(C:\dir with space\)",
      R"(back\\"slash)", R"(\\server\share)",
      "caf\xc3\xa9",     "new\nline",
  };
  std::vector<std::string> commands;
  std::string expected;
  for (const std::string& arg : args) {
    commands.insert(commands.end(), {"arg", arg});
    expected += "[" + arg + "]\n";
  }
  EXPECT_EQ(run(commands).out, expected);
}
#else
TEST_P(RunProcess, ChildSeesTheSuitesEnvironmentWithTheAdditions) {
  ::setenv("FIXTURES_TEST_OUTSIDE", "outside", 1);
  ::setenv("FIXTURES_TEST_REPLACED", "old", 1);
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

// Variables taken out are gone for this process and its children; the
// others stay, and a name that is not there changes nothing.
TEST(OwnEnvironment, RemovedVariablesAreGoneAndTheOthersStay) {
  for (const char* name : {"OWN_TEST_A", "OWN_TEST_B", "OWN_TEST_C", "OWN_TEST_D"})
    ::setenv(name, name, 1);
  platform::remove_own_variables({"OWN_TEST_B", "OWN_TEST_D", "OWN_TEST_MISSING"});
  EXPECT_STREQ(::getenv("OWN_TEST_A"), "OWN_TEST_A");
  EXPECT_EQ(::getenv("OWN_TEST_B"), nullptr);
  EXPECT_STREQ(::getenv("OWN_TEST_C"), "OWN_TEST_C");
  EXPECT_EQ(::getenv("OWN_TEST_D"), nullptr);
  const std::vector<std::string> names = platform::own_variable_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "OWN_TEST_B"), 0);
  ProcessResult result;
  ASSERT_FALSE(platform::run_process({"/bin/sh", {"-c", "env | grep ^OWN_TEST_"}, {}, std::nullopt},
                                     result));
  EXPECT_EQ(result.out, "OWN_TEST_A=OWN_TEST_A\nOWN_TEST_C=OWN_TEST_C\n");
  ::unsetenv("OWN_TEST_A");
  ::unsetenv("OWN_TEST_C");
}
#endif

TEST_P(RunProcess, TimeLimitEndsTheToolAndKeepsWhatItWrote) {
  const auto start = Clock::now();
  const ProcessResult result =
      run({"out", "before", "err", "also before", "sleep", ms(kLong)}, {}, kStartLimit);
  EXPECT_LT(Clock::now() - start, kLong / 2);
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.exit_code, kEndedExitCode);
  EXPECT_EQ(result.out, "before");
  EXPECT_EQ(result.err, "also before");
}

TEST_P(RunProcess, TimeLimitEndsEverythingTheToolStarted) {
  const auto start = Clock::now();
  const ProcessResult result =
      run({kLeaveHoldingThePipes, ms(kLong), "sleep", ms(kLong)}, {}, kStartLimit);
  EXPECT_LT(Clock::now() - start, kLong / 2);
  EXPECT_TRUE(result.timed_out);
  const WatchedProcess left(result.out);
  EXPECT_TRUE(left.ends_soon()) << "process " << left.id() << " outlived the run";
}

// A tool may leave a process behind that still holds its output pipes; the
// run reads briefly after the tool's exit and returns. Outside a process
// scope, that process ends with the run (process_scope_test.cpp has the
// scopes).
TEST_P(RunProcess, ProcessLeftHoldingThePipesNeitherHoldsNorOutlivesTheRun) {
  const auto start = Clock::now();
  const ProcessResult result =
      run({"out", "start\n", kLeaveHoldingThePipes, ms(kLong), "out", "end\n"});
  EXPECT_LT(Clock::now() - start, kLong / 2);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(result.timed_out);
  const auto lines = result.out.find('\n');
  ASSERT_NE(lines, std::string::npos);
  const WatchedProcess left(result.out.substr(lines + 1));
  EXPECT_EQ(result.out, "start\n" + std::to_string(left.id()) + "\nend\n");
  EXPECT_TRUE(left.ends_soon()) << "process " << left.id() << " outlived the run";
}

TEST_P(RunProcess, ToolEndingWithinItsLimitIsNotTimedOut) {
  const ProcessResult result = run({"sleep", "50", "exit", "3"}, {}, kLong);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 3);
}

TEST_P(RunProcess, ToolReadsAnEmptyInput) {
  const ProcessResult result = run({"in"}, {}, kLong);
  EXPECT_FALSE(result.timed_out) << "standard input was left open";
  EXPECT_EQ(result.out, "0\n");
}

#ifdef _WIN32
// An inheritable handle of the suite's stays with the suite: the tool is
// told its value and sets the event if it holds it.
TEST_P(RunProcess, ToolInheritsOnlyItsThreeStandardHandles) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const platform::UniqueHandle event(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  const auto value = reinterpret_cast<std::intptr_t>(event.get());
  const ProcessResult result = run({"signal", std::to_string(value), "out", "done"});
  EXPECT_EQ(result.out, "done");
  EXPECT_EQ(::WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the tool inherited a handle that is not one of its standard streams";
}
#else
TEST_P(RunProcess, ToolKilledBySignalHasNoExitCodeButTheSignal) {
  const ProcessResult result = run({"out", "x", "raise", std::to_string(SIGKILL)});
  EXPECT_EQ(result.exit_code, std::nullopt);
  EXPECT_EQ(result.signal, SIGKILL);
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

TEST_P(RunProcess, ToolGetsOnlyItsThreeStandardStreams) {
  const int inheritable = ::dup(STDERR_FILENO);  // no close-on-exec
  ASSERT_GE(inheritable, 0);
  const ProcessResult result = run({"fds"});
  ::close(inheritable);
  EXPECT_EQ(result.out, "0 1 2\n");
}
#endif

// Runs started together on several threads neither mix their output, nor
// see each other's pipes, nor wait for each other's children.
TEST_P(RunProcess, RunsOnSeveralThreadsStayApart) {
  constexpr int kThreads = 4;
  constexpr int kRunsEach = 3;
  constexpr std::size_t kSize = 300 * 1000;
#ifdef _WIN32
  const std::vector<std::string> descriptors = {};
  const std::string own_descriptors;
#else
  // Another run's pipe would be listed here.
  const std::vector<std::string> descriptors = {"fds"};
  const std::string own_descriptors = "0 1 2\n";
#endif
  std::vector<ProcessResult> results(kThreads * kRunsEach);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRunsEach; ++r) {
        std::vector<std::string> args = {"out", std::to_string(t * kRunsEach + r) + "\n"};
        args.insert(args.end(), descriptors.begin(), descriptors.end());
        args.insert(args.end(), {"bulk", std::to_string(kSize)});
        const ProcessOptions options{FAKE_TOOL_EXE, std::move(args), {}, kLong};
        GetParam().run(options, results[t * kRunsEach + r]);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  const std::string bulk = bulk_text(kSize);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].exit_code, 0);
    EXPECT_TRUE(results[i].out == std::to_string(i) + "\n" + own_descriptors + bulk)
        << results[i].out.substr(0, 40);
  }
}

INSTANTIATE_TEST_SUITE_P(ExitWatches, RunProcess, testing::ValuesIn(kRunners),
                         [](const auto& info) { return std::string(info.param.name); });

std::error_code system_error(int value) {
  return {value, std::system_category()};
}

TEST(RunProcessFailure, ProgramThatCannotStartIsAnError) {
  std::error_code error;
  const platform::TempDir dir = platform::TempDir::create(error);
  ASSERT_FALSE(error) << error.message();
  struct StartFailure {
    const char* what;
    std::filesystem::path program;
    std::error_code expected;
  };
#ifdef _WIN32
  const StartFailure cases[] = {
      {"missing file", dir.path() / "missing.exe", system_error(ERROR_FILE_NOT_FOUND)},
      {"missing directory", dir.path() / "missing" / "tool.exe",
       system_error(ERROR_PATH_NOT_FOUND)},
  };
#else
  const auto plain_file = dir.path() / "not-a-program";
  std::ofstream(plain_file) << "text";
  const StartFailure cases[] = {
      {"missing", dir.path() / "missing", system_error(ENOENT)},
      {"directory", dir.path(), system_error(EACCES)},
      {"not executable", plain_file, system_error(EACCES)},
  };
#endif
  for (const StartFailure& c : cases) {
    for (const bool tied : {false, true}) {
      ProcessResult result;
      ProcessOptions options{c.program, {"out", "x"}, {}, std::nullopt};
      options.ends_with_this_process = tied;
      error = platform::run_process(options, result);
      EXPECT_EQ(error, c.expected) << c.what << (tied ? ", tied" : "") << ": " << error.message();
      EXPECT_EQ(result.out, "") << c.what;
    }
  }
}

#ifdef __linux__
// A program started to end with its parent is asked to, even when the
// parent is killed outright; one started without is left running.
TEST(EndsWithThisProcess, AProgramEndsWhenItsParentIsKilled) {
  for (const bool tied : {true, false}) {
    platform::RunningProcess parent;
    ASSERT_FALSE(platform::start_process(
        {FAKE_TOOL_EXE, {tied ? "tied" : "untied", ms(kLong)}, {}, kLong}, parent));
    // Its pid, before the parent's run is finished: finishing it may end
    // what this process adopted.
    const auto until = Clock::now() + kLong;
    platform::RunningProcess::Progress progress = parent.progress();
    while (progress.out.find('\n') == std::string::npos && Clock::now() < until) {
      parent.wait_for_news(progress.events, until);
      progress = parent.progress();
    }
    ASSERT_TRUE(parent.wait_for_exit(until));
    const std::int64_t sleeper = std::stoll(progress.out);
    bool alive = true;
    for (auto give_up = Clock::now() + std::chrono::seconds(5); alive && Clock::now() < give_up;) {
      std::this_thread::sleep_for(milliseconds(20));
      alive = platform::process_alive(sleeper);
      if (!tied) break;
    }
    EXPECT_EQ(alive, !tied) << (tied ? "tied" : "untied");
    if (alive) ::kill(static_cast<pid_t>(sleeper), SIGKILL);
    ProcessResult result;
    EXPECT_FALSE(parent.finish(result));
    EXPECT_FALSE(result.exit_code) << "the parent was killed";
  }
}
#endif

}  // namespace
