// Process scopes: what a tool leaves running lives until its scope ends and
// no longer, whichever way it left the tool (on POSIX its process group, its
// session, its parent); a time limit ends the run's whole tree at once.
#include "platform/process_scope.h"
#include "platform/testing/fake_tool.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/testing/watched_process.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#endif

namespace {

using platform::ProcessResult;
using platform::ProcessScope;
using platform_testing::WatchedProcess;
using std::chrono::milliseconds;

using platform_testing::kLong;
using platform_testing::kLongMs;
using platform_testing::kShortLimit;
using platform_testing::kStartLimit;

ProcessResult run(std::vector<std::string> args, std::optional<milliseconds> limit = {}) {
  ProcessResult result;
  const std::error_code error = platform::run_process({FAKE_TOOL_EXE, args, {}, limit}, result);
  EXPECT_FALSE(error) << error.message();
  return result;
}

// fake_tool commands that leave a sleeping process behind: one holding the
// run's pipes, detached ones (POSIX: a daemon on /dev/null, and one in a
// session of its own; Windows: one without a console, handles or our
// process group), and a detached one whose parent exited. On POSIX also a
// child and a grandchild that try to move into the runner's own process
// group, where the runner's own children live, before they lose their
// parent.
#ifdef _WIN32
const char* const kLeftovers[] = {"spawn", "detach", "grandchild"};
#else
const char* const kLeftovers[] = {"orphan",     "daemon",    "setsid",
                                  "doublefork", "joingroup", "joingroupdeep"};
#endif

class Leftover : public testing::TestWithParam<const char*> {};

TEST_P(Leftover, LivesUntilItsScopeEndsAndNoLonger) {
  std::optional<WatchedProcess> left;
  {
    const ProcessScope scope;
    left.emplace(run({GetParam(), kLongMs}).out);
    EXPECT_TRUE(left->running()) << "the run ended what it left in its scope";
    run({"exit", "0"});
    EXPECT_TRUE(left->running()) << "a later run of the scope ended it";
    EXPECT_TRUE(run({"sleep", kLongMs}, kShortLimit).timed_out);
    EXPECT_TRUE(left->running()) << "a later run's time limit ended it";
  }
  EXPECT_TRUE(left->gone()) << "process " << left->id() << " outlived its scope";
}

// In a scope, so that it is the limit that ends the tree, not the scope.
TEST_P(Leftover, ATimeLimitEndsItAtOnce) {
  const ProcessScope scope;
  const ProcessResult result = run({GetParam(), kLongMs, "sleep", kLongMs}, kStartLimit);
  EXPECT_TRUE(result.timed_out);
  const WatchedProcess left(result.out);
  EXPECT_TRUE(left.gone()) << "process " << left.id() << " outlived the limit of its run";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Leftover, testing::ValuesIn(kLeftovers));

// Outside a scope the run is a scope of its own. On POSIX only the kinds
// that stay in the tool's process group: what leaves it for a session of
// its own is found only by a subreaper, which is what a scope makes of the
// process; the runner's group, in another session, is closed to them.
class LeftoverOutsideAScope : public testing::TestWithParam<const char*> {};

TEST_P(LeftoverOutsideAScope, EndsWithTheRun) {
  const WatchedProcess left(run({GetParam(), kLongMs}).out);
  EXPECT_TRUE(left.ends_soon()) << "process " << left.id() << " outlived its run";
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Kinds, LeftoverOutsideAScope, testing::ValuesIn(kLeftovers));
#else
INSTANTIATE_TEST_SUITE_P(Kinds, LeftoverOutsideAScope,
                         testing::Values("orphan", "daemon", "joingroup", "joingroupdeep"));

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
    const WatchedProcess left(run({"doublefork", kLongMs}).out);
    platform::end_scope_processes();
    EXPECT_TRUE(left.gone());
    other.join();
  }
  EXPECT_EQ(in_progress.exit_code, 5);
  int status = 0;
  ASSERT_EQ(::waitpid(own_child, &status, 0), own_child) << "the scope reaped the test's child";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "the scope killed it";
}
#endif

}  // namespace
