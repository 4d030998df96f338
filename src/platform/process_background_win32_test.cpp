// Runs started in the background on Windows: output arrives as it comes,
// terminating ends the run's job, killing ends the program alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/process_scope.h"
#include "platform/testing/first_line.h"

namespace {

using platform::ProcessResult;
using platform::RunningProcess;
using platform_testing::first_line;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kLong{20000};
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
  return result;
}

// The process whose id a line names, held open so that the id cannot name
// another process later; ended if a failing test leaves it.
class Watched {
 public:
  explicit Watched(const std::string& line)
      : process_(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                               static_cast<DWORD>(std::atol(line.c_str())))) {
    EXPECT_NE(process_, nullptr) << "no process for '" << line << "'";
  }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;
  ~Watched() {
    if (process_ == nullptr) return;
    if (running()) ::TerminateProcess(process_, 1);
    ::CloseHandle(process_);
  }

  bool running() const {
    return process_ != nullptr && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  }
  bool ends_soon() const {
    return process_ == nullptr || ::WaitForSingleObject(process_, 5000) == WAIT_OBJECT_0;
  }

 private:
  HANDLE process_;
};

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
  EXPECT_EQ(result.exit_code, 1);
}

TEST(BackgroundRun, TerminateEndsTheProgramAndWhatItStarted) {
  const platform::ProcessScope scope;
  RunningProcess run = start({"spawn", kLongMs, "sleep", kLongMs});
  const Watched left(first_line(run, kLong));
  ASSERT_FALSE(run.terminate(kLong));
  finish(run);
  EXPECT_TRUE(left.ends_soon()) << "what the program started outlived its job";
}

TEST(BackgroundRun, KillEndsTheProgramAloneAndTheScopeTheRest) {
  std::optional<Watched> left;
  {
    const platform::ProcessScope scope;
    RunningProcess run = start({"spawn", kLongMs, "sleep", kLongMs});
    left.emplace(first_line(run, kLong));
    ASSERT_FALSE(run.kill());
    finish(run);
    EXPECT_TRUE(left->running()) << "the kill reached what the program started";
  }
  EXPECT_TRUE(left->ends_soon()) << "it outlived its scope";
}

}  // namespace
