#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/temp_dir.h"

namespace {

using platform::ProcessOptions;
using platform::ProcessResult;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Env = std::vector<std::pair<std::string, std::string>>;
using namespace std::string_literals;

// Long enough that a run waiting for it stands out, short enough that a
// failing test still ends.
constexpr milliseconds kLong{20000};
constexpr milliseconds kShortLimit{500};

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

// True once the process `pid` has ended (or is gone already).
bool ends_soon(DWORD pid) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;
  const bool ended = ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

void end_process(DWORD pid) {
  if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
    ::TerminateProcess(process, 1);
    ::CloseHandle(process);
  }
}

ProcessResult run(std::vector<std::string> args, Env env = {},
                  std::optional<milliseconds> limit = std::nullopt) {
  const ProcessOptions options{FAKE_TOOL_EXE, std::move(args), std::move(env), limit};
  ProcessResult result;
  const std::error_code error = platform::run_process(options, result);
  EXPECT_FALSE(error) << error.message();
  return result;
}

TEST(RunProcess, PassesExitCodesThrough) {
  for (int code : {0, 1, 2, 42, 255, 259}) {
    const ProcessResult result = run({"exit", std::to_string(code)});
    EXPECT_EQ(result.exit_code, code);
    EXPECT_FALSE(result.timed_out);
  }
}

TEST(RunProcess, CapturesBothStreamsByteForByte) {
  const ProcessResult result =
      run({"out", "hello\n", "err", "warning", "outhex", "00ffc3280d0a", "out", "world"});
  EXPECT_EQ(result.out, "hello\n\0\xff\xc3(\r\nworld"s);
  EXPECT_EQ(result.err, "warning");
  EXPECT_EQ(result.exit_code, 0);
}

// A runner that read one stream after the other would leave the tool blocked
// on the full pipe of the other stream.
TEST(RunProcess, ReadsMegabytesFromBothStreamsAtOnce) {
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

// Names are compared without regard to case, as Windows does: an addition
// spelled in lower case replaces the suite's variable.
TEST(RunProcess, ChildSeesTheSuitesEnvironmentWithTheAdditions) {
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
TEST(RunProcess, ArgumentsArriveExactlyAsGiven) {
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

TEST(RunProcess, TimeLimitEndsTheToolWithExitCodeOneAndKeepsWhatItWrote) {
  const auto start = Clock::now();
  const ProcessResult result =
      run({"out", "before", "err", "also before", "sleep", ms(kLong)}, {}, kShortLimit);
  EXPECT_LT(Clock::now() - start, kLong / 2);
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "before");
  EXPECT_EQ(result.err, "also before");
}

TEST(RunProcess, TimeLimitEndsEverythingTheToolStarted) {
  const auto start = Clock::now();
  const ProcessResult result = run({"spawn", ms(kLong), "sleep", ms(kLong)}, {}, kShortLimit);
  EXPECT_LT(Clock::now() - start, kLong / 2);
  EXPECT_TRUE(result.timed_out);
  const DWORD spawned = std::stoul(result.out);
  ASSERT_GT(spawned, 0u);
  EXPECT_TRUE(ends_soon(spawned)) << "process " << spawned << " outlived the run";
  end_process(spawned);
}

// A tool may leave a process behind that still holds its output pipes; the
// run reads briefly after the tool's exit, returns, and ends that process
// with the run's job.
TEST(RunProcess, ProcessLeftHoldingThePipesNeitherHoldsNorOutlivesTheRun) {
  const auto start = Clock::now();
  const ProcessResult result = run({"out", "start\n", "spawn", ms(kLong), "out", "end\n"});
  EXPECT_LT(Clock::now() - start, kLong / 2);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(result.timed_out);
  const auto lines = result.out.find('\n');
  ASSERT_NE(lines, std::string::npos);
  const DWORD spawned = std::stoul(result.out.substr(lines + 1));
  EXPECT_EQ(result.out, "start\n" + std::to_string(spawned) + "\nend\n");
  EXPECT_TRUE(ends_soon(spawned)) << "process " << spawned << " outlived the run";
  end_process(spawned);
}

TEST(RunProcess, ToolEndingWithinItsLimitIsNotTimedOut) {
  const ProcessResult result = run({"sleep", "50", "exit", "3"}, {}, kLong);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 3);
}

TEST(RunProcess, ToolReadsAnEmptyInput) {
  const ProcessResult result = run({"in"}, {}, kLong);
  EXPECT_FALSE(result.timed_out) << "standard input was left open";
  EXPECT_EQ(result.out, "0\n");
}

// An inheritable handle of the suite's stays with the suite: the tool is
// told its value and sets the event if it holds it.
TEST(RunProcess, ToolInheritsOnlyItsThreeStandardHandles) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HANDLE event = ::CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const auto value = reinterpret_cast<std::intptr_t>(event);
  const ProcessResult result = run({"signal", std::to_string(value), "out", "done"});
  EXPECT_EQ(result.out, "done");
  EXPECT_EQ(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the tool inherited a handle that is not one of its standard streams";
  ::CloseHandle(event);
}

// Runs started together on several threads neither mix their output nor
// wait for each other's children.
TEST(RunProcess, RunsOnSeveralThreadsStayApart) {
  constexpr int kThreads = 4;
  constexpr int kRunsEach = 3;
  constexpr std::size_t kSize = 300 * 1000;
  std::vector<ProcessResult> results(kThreads * kRunsEach);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRunsEach; ++r) {
        const std::string id = std::to_string(t * kRunsEach + r);
        const ProcessOptions options{
            FAKE_TOOL_EXE, {"out", id + "\n", "bulk", std::to_string(kSize)}, {}, kLong};
        platform::run_process(options, results[t * kRunsEach + r]);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].exit_code, 0);
    EXPECT_TRUE(results[i].out == std::to_string(i) + "\n" + bulk_text(kSize))
        << results[i].out.substr(0, 40);
  }
}

TEST(RunProcessFailure, ProgramThatCannotStartIsAnError) {
  std::error_code error;
  const platform::TempDir dir = platform::TempDir::create(error);
  ASSERT_FALSE(error) << error.message();
  struct StartFailure {
    const char* what;
    std::filesystem::path program;
    DWORD expected;
  };
  const StartFailure cases[] = {
      {"missing file", dir.path() / "missing.exe", ERROR_FILE_NOT_FOUND},
      {"missing directory", dir.path() / "missing" / "tool.exe", ERROR_PATH_NOT_FOUND},
  };
  for (const StartFailure& c : cases) {
    ProcessResult result;
    error = platform::run_process({c.program, {"out", "x"}, {}, std::nullopt}, result);
    EXPECT_EQ(error, std::error_code(static_cast<int>(c.expected), std::system_category()))
        << c.what << ": " << error.message();
    EXPECT_EQ(result.out, "") << c.what;
  }
}

}  // namespace
