// A perch's lock that another process holds for good (anyone who may open
// the lock file may lock it): every command that waits for it gives up
// after a while, says which lock another process holds, and leaves nothing
// half done.
#include <gtest/gtest.h>

#include "platform/file_lock.h"
#include "testing/vesk_home.h"

namespace {

using namespace tool_testing;

struct HeldLockCase {
  const char* label;
  std::vector<std::vector<std::string>> before;  // runs that lay out the perches
  const char* lock;                              // below the perches directory
  std::vector<std::string> command;
  const char* says;  // on stderr, besides the lock's path
};

class HeldLock : public testing::TestWithParam<HeldLockCase> {};

TEST_P(HeldLock, TheWaitEndsAndNamesTheLock) {
  const HeldLockCase& c = GetParam();
  const VeskHome home;
  for (const auto& args : c.before)
    ASSERT_EQ(home.run(args).code, 0) << args[0];
  const fs::path lock = (home.perches() / c.lock).make_preferred();
  fs::create_directories(lock.parent_path());
  std::error_code error;
  const auto held = platform::FileLock::acquire(lock, error);
  ASSERT_TRUE(held) << error.message();
  const std::string live_before = home.run({"list"}).out;

  const VeskRun run =
      home.run(c.command, {{"KIV_TRAMPOLINE_GUARD", "1"}}, std::chrono::seconds(30));
  EXPECT_FALSE(run.timed_out) << "still waiting: " << run.err;
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_TRUE(contains(run.err, c.says)) << run.err;
  EXPECT_TRUE(contains(run.err, "another process holds " + lock.string())) << run.err;
  EXPECT_FALSE(contains(run.err, "canceled")) << run.err;
  EXPECT_EQ(home.run({"list"}).out, live_before) << "a command that gave up changed an agent";
}

const std::vector<std::string> kStartA = {"live", "start", "a"};
const std::vector<std::string> kStopA = {"live", "stop", "a"};

const HeldLockCase kHeldLocks[] = {
    {"stop_on_the_agents_lock", {kStartA}, "a.lock", kStopA, "could not stop live agent a"},
    {"stop_on_the_psyche_perchs_lock",
     {kStartA},
     "a/nested/a-psyche.lock",
     kStopA,
     "could not stop live agent a"},
    {"start_on_the_agents_lock", {}, "a.lock", kStartA, "live start: "},
    {"start_on_the_psyche_perchs_lock", {}, "a/nested/a-psyche.lock", kStartA, "live start: "},
    {"start_on_a_legacy_psyche_perchs_lock",
     {{"poll", "a-psyche", "listen", "--pulse-interval", "0"}},
     "a-psyche.lock",
     kStartA,
     "live start: "},
    {"poll_on_its_perchs_lock",
     {},
     "p.lock",
     {"poll", "p", "listen", "--once", "--pulse-interval", "1"},
     "poll: "},
};

INSTANTIATE_TEST_SUITE_P(Waits, HeldLock, testing::ValuesIn(kHeldLocks),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
