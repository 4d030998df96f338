// Process scopes on Windows: what a tool leaves running lives until its
// scope ends and no longer, however it was started; a time limit ends the
// run's whole tree at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/process.h"
#include "platform/process_scope.h"

namespace {

using platform::ProcessResult;
using platform::ProcessScope;
using std::chrono::milliseconds;

constexpr milliseconds kLong{20000};
constexpr milliseconds kShortLimit{500};
const std::string kLongMs = std::to_string(kLong.count());

ProcessResult run(std::vector<std::string> args, std::optional<milliseconds> limit = {}) {
  ProcessResult result;
  const std::error_code error = platform::run_process({FAKE_TOOL_EXE, args, {}, limit}, result);
  EXPECT_FALSE(error) << error.message();
  return result;
}

// A process that fake_tool printed the id of, held open so that the id
// cannot name another process later; ended if a failing test leaves it.
class Watched {
 public:
  explicit Watched(const ProcessResult& result)
      : process_(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                               static_cast<DWORD>(std::atol(result.out.c_str())))) {
    EXPECT_NE(process_, nullptr) << "no process for " << result.out << result.err;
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

 private:
  HANDLE process_;
};

// fake_tool commands that leave a sleeping process behind: one holding the
// run's pipes, a detached one, and a detached one whose parent has exited.
const char* const kLeftovers[] = {"spawn", "detach", "grandchild"};

class Leftover : public testing::TestWithParam<const char*> {};

TEST_P(Leftover, LivesUntilItsScopeEndsAndNoLonger) {
  std::optional<Watched> left;
  {
    const ProcessScope scope;
    left.emplace(run({GetParam(), kLongMs}));
    EXPECT_TRUE(left->running()) << "the run ended what it left in its scope";
    run({"exit", "0"});
    EXPECT_TRUE(left->running()) << "a later run of the scope ended it";
    EXPECT_TRUE(run({"sleep", kLongMs}, kShortLimit).timed_out);
    EXPECT_TRUE(left->running()) << "a later run's time limit ended it";
  }
  EXPECT_FALSE(left->running()) << "it outlived its scope";
}

// In a scope, so that it is the limit that ends the tree, not the scope.
TEST_P(Leftover, ATimeLimitEndsItAtOnce) {
  const ProcessScope scope;
  const ProcessResult result = run({GetParam(), kLongMs, "sleep", kLongMs}, kShortLimit);
  EXPECT_TRUE(result.timed_out);
  const Watched left(result);
  EXPECT_FALSE(left.running()) << "it outlived the limit of its run";
}

TEST_P(Leftover, OutsideAScopeEndsWithTheRun) {
  const Watched left(run({GetParam(), kLongMs}));
  EXPECT_FALSE(left.running()) << "it outlived its run";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Leftover, testing::ValuesIn(kLeftovers));

}  // namespace
