// Process scopes on POSIX: what a tool leaves running lives until its scope
// ends and no longer, whichever way it left the tool (its process group, its
// session, its parent); a time limit ends the whole tree at once.
#include "platform/process_scope.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/testing/process_state_posix.h"

namespace {

using platform::ProcessResult;
using platform::ProcessScope;
using platform_testing::ends_soon;
using platform_testing::gone;
using platform_testing::running;
using std::chrono::milliseconds;

constexpr milliseconds kLong{20000};
constexpr milliseconds kShortLimit{300};
const std::string kLongMs = std::to_string(kLong.count());

ProcessResult run(std::vector<std::string> args, std::optional<milliseconds> limit = {}) {
  ProcessResult result;
  const std::error_code error = platform::run_process({FAKE_TOOL_EXE, args, {}, limit}, result);
  EXPECT_FALSE(error) << error.message();
  return result;
}

// The pid that fake_tool printed first.
pid_t leftover_of(const ProcessResult& result) {
  const pid_t pid = static_cast<pid_t>(std::atoi(result.out.c_str()));
  EXPECT_GT(pid, 0) << result.out << result.err;
  return pid;
}

// Ends a process that a failing test left behind.
void clean_up(pid_t pid) {
  if (pid > 0 && running(pid)) ::kill(pid, SIGKILL);
}

// fake_tool commands that leave a sleeping process behind: one holding the
// run's pipes, a daemon on /dev/null, one in a session of its own, and one
// whose parent exited (a double fork).
const char* const kLeftovers[] = {"orphan", "daemon", "setsid", "doublefork"};

class Leftover : public testing::TestWithParam<const char*> {};

TEST_P(Leftover, LivesUntilItsScopeEndsAndNoLonger) {
  pid_t left = 0;
  {
    const ProcessScope scope;
    left = leftover_of(run({GetParam(), kLongMs}));
    EXPECT_TRUE(running(left)) << "the run ended what it left in its scope";
    run({"exit", "0"});
    EXPECT_TRUE(running(left)) << "a later run of the scope ended it";
    EXPECT_TRUE(run({"sleep", kLongMs}, kShortLimit).timed_out);
    EXPECT_TRUE(running(left)) << "a later run's time limit ended it";
  }
  EXPECT_TRUE(gone(left)) << "pid " << left << " outlived its scope";
  clean_up(left);
}

// In a scope, so that it is the limit that ends the tree, not the scope.
TEST_P(Leftover, ATimeLimitEndsItAtOnce) {
  const ProcessScope scope;
  const ProcessResult result = run({GetParam(), kLongMs, "sleep", kLongMs}, kShortLimit);
  EXPECT_TRUE(result.timed_out);
  const pid_t left = leftover_of(result);
  EXPECT_TRUE(gone(left)) << "pid " << left << " outlived the limit of its run";
  clean_up(left);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Leftover, testing::ValuesIn(kLeftovers));

// Outside a scope the run is a scope of its own. Only the kinds that stay in
// the tool's process group: what leaves it is found only by a subreaper,
// which is what a scope makes of the process.
class LeftoverOutsideAScope : public testing::TestWithParam<const char*> {};

TEST_P(LeftoverOutsideAScope, EndsWithTheRun) {
  const pid_t left = leftover_of(run({GetParam(), kLongMs}));
  EXPECT_TRUE(ends_soon(left)) << "pid " << left << " outlived its run";
  clean_up(left);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LeftoverOutsideAScope, testing::Values("orphan", "daemon"));

// The end of a scope ends and reaps only what tools left: a child the test
// forked itself (as a death test does) and a run still in progress on
// another thread are waited for by their own code.
TEST(ProcessScope, LeavesAloneWhatOthersWaitFor) {
  const pid_t own_child = ::fork();
  ASSERT_GE(own_child, 0);
  if (own_child == 0) {
    ::usleep(300 * 1000);
    ::_exit(7);
  }
  ProcessResult in_progress;
  {
    const ProcessScope scope;
    std::thread other([&] { in_progress = run({"sleep", "300", "exit", "5"}); });
    const pid_t left = leftover_of(run({"doublefork", kLongMs}));
    platform::end_scope_processes();
    EXPECT_TRUE(gone(left));
    other.join();
    clean_up(left);
  }
  EXPECT_EQ(in_progress.exit_code, 5);
  int status = 0;
  ASSERT_EQ(::waitpid(own_child, &status, 0), own_child) << "the scope reaped the test's child";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "the scope killed it";
}

}  // namespace
