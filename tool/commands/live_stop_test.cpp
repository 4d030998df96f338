// `live stop` of an agent whose perch a poll listens on: the poll keeps the
// perch while it listens, and gives it back stopped, so that the agent is
// not live again when the poll ends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/file_lock.h"
#include "testing/vesk_home.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace tool_testing;

const Env kGuard = {{"KIV_TRAMPOLINE_GUARD", "1"}};

struct StopCase {
  const char* label;
  std::vector<std::string> stop;
  // The poll relays to a newer copy, which holds the perch as a handoff
  // child and gives it back to the poll, which gives it back to the agent.
  bool relayed;
};

class StopWhileAPollListens : public testing::TestWithParam<StopCase> {};

TEST_P(StopWhileAPollListens, TheAgentStaysStoppedWhenThePollEnds) {
  const VeskHome home;
  ASSERT_EQ(home.run({"live", "start", "a"}).code, 0);
  // The poll ends at a message sent once the stop has landed, not at a
  // pulse: under Wine on a busy machine, starting `live stop` alone takes
  // seconds, and a poll that ended first would leave nothing to check.
  auto poll = home.start({"poll", "a", "listen", "--once"}, kGuard);
  ASSERT_TRUE(wait_until([&] { return home.record("a").contains("pid"); }));
  int poll_pid = home.record("a")["pid"].get<int>();
  if (GetParam().relayed) {
    const int root_pid = poll_pid;
    home.write_manifest(home.install_copy("inst").parent_path());
    ASSERT_TRUE(wait_until([&] {
      const auto record = home.record("a");
      poll_pid = record.contains("pid") ? record["pid"].get<int>() : 0;
      return poll_pid != 0 && poll_pid != root_pid;
    }));
  }

  const VeskRun stop = home.run(GetParam().stop);
  EXPECT_EQ(stop.code, 0) << stop.err;
  EXPECT_TRUE(contains(stop.out, "stopped live agent a")) << stop.out;
  EXPECT_TRUE(contains(stop.out, "process " + std::to_string(poll_pid))) << stop.out;
  EXPECT_EQ(home.record("a")["pid"], poll_pid) << "the poll's claim must stand";

  home.write(home.perches() / "a" / "inbox" / "after-the-stop.msg", "hi");
  const VeskRun ended = poll.get();
  EXPECT_EQ(ended.code, 0) << ended.err;
  EXPECT_TRUE(contains(ended.out, "file=\"after-the-stop.msg\"")) << ended.out;
  const VeskRun list = home.run({"list", "--all"});
  EXPECT_TRUE(contains(list.out, "OFFLINE:a")) << list.out;
  EXPECT_FALSE(contains(list.out, "LIVE:a")) << list.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, StopWhileAPollListens,
                         testing::Values(StopCase{"by_id", {"live", "stop", "a"}, false},
                                         StopCase{"all", {"live", "stop", "--all"}, false},
                                         StopCase{"relayed", {"live", "stop", "a"}, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A poll that ended without giving the perch back (killed) leaves a record
// naming a process that has gone; the agent it kept is still stopped.
TEST(StopAfterAKilledPoll, StopsTheAgentItsRecordCarries) {
  const VeskHome home;
  home.write(home.perches() / "a" / "info.json", nlohmann::json{{"vesk_id", "a"},
                                                                {"mode", "listen"},
                                                                {"state", "listener"},
                                                                {"pid", 2147483646},
                                                                {"agent", "live"}}
                                                     .dump());
  const VeskRun stop = home.run({"live", "stop", "--all"});
  EXPECT_EQ(stop.code, 0) << stop.err;
  EXPECT_TRUE(contains(stop.out, "stopped live agent a")) << stop.out;
  EXPECT_EQ(home.record("a")["mode"], "live");
  EXPECT_EQ(home.record("a")["state"], "offline");
}

#ifndef _WIN32
// --all stops every agent it can, names each one it could not (a lock file
// that is a FIFO; an agent's lock, or its psyche perch's, held for good),
// and then fails.
TEST(StopAll, ReportsEachAgentItCouldNotStop) {
  const VeskHome home;
  for (const char* id : {"a", "b", "c", "d", "e"})
    ASSERT_EQ(home.run({"live", "start", id}).code, 0);
  const fs::path fifo = home.perches() / "b.lock";
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::error_code error;
  const auto held_agent = platform::FileLock::acquire(home.perches() / "c.lock", error);
  const auto held_psyche =
      platform::FileLock::acquire(home.perches() / "d" / "nested" / "d-psyche.lock", error);
  ASSERT_TRUE(held_agent && held_psyche) << error.message();

  const VeskRun stop = home.run({"live", "stop", "--all"}, {}, std::chrono::seconds(30));
  EXPECT_FALSE(stop.timed_out) << stop.err;
  EXPECT_EQ(stop.code, 1) << stop.err;
  EXPECT_TRUE(contains(stop.out, "stopped live agent a")) << stop.out;
  EXPECT_TRUE(contains(stop.out, "stopped live agent e")) << stop.out;
  for (const char* id : {"b", "c", "d"}) {
    EXPECT_TRUE(contains(stop.err, "could not stop live agent " + std::string(id) + ": "))
        << stop.err;
  }
  EXPECT_EQ(home.run({"list"}).out, "LIVE:b\nLIVE:c\nLIVE:d\n");
}
#endif

}  // namespace
