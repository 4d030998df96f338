// `poll`: the duplicate guard, the inbox, and what a poll does about a
// pending handoff (bubble, defer, relay).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "platform/process_id.h"
#include "testing/vesk_home.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

using namespace tool_testing;
using std::chrono::milliseconds;

const std::vector<std::string> kPollOnce = {"poll", "p1", "listen", "--once", "--pulse-interval",
                                            "0"};

void seed_record(const VeskHome& home, const std::string& id, long long pid) {
  home.write(home.perches() / id / "info.json",
             R"({"vesk_id":")" + id + R"(","mode":"listen","pid":)" + std::to_string(pid) +
                 R"(,"session_id":"test","state":"listener"})");
  fs::create_directories(home.perches() / id / "inbox");
}

// Returns once the poll in `home` has registered on perch `id`, past its
// start-up checks, and has had a moment to look at its inbox. Starting a
// process can take longer than any fixed pause (under Wine, well over one).
void wait_until_listening(const VeskHome& home, const std::string& id) {
  const fs::path record = home.perches() / id / "info.json";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(20));
  std::this_thread::sleep_for(milliseconds(300));
}

nlohmann::json read_record(const VeskHome& home, const std::string& id) {
  std::ifstream in(home.perches() / id / "info.json");
  return nlohmann::json::parse(in);
}

TEST(DuplicateGuard, ALiveRegistrationRefusesASecondListener) {
  const VeskHome home;
  seed_record(home, "p1", platform::current_process_id());
  const VeskRun run = home.run(kPollOnce);
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(contains(run.err, "DUPLICATE:")) << run.err;
  EXPECT_TRUE(contains(run.err, "p1")) << run.err;
  EXPECT_EQ(read_record(home, "p1")["pid"], platform::current_process_id())
      << "the record must stay untouched";
}

TEST(DuplicateGuard, AStaleRegistrationIsTakenOverAndLeftOffline) {
  const VeskHome home;
  seed_record(home, "p1", 4294967295LL);
  const VeskRun run = home.run(kPollOnce);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "PULSE_TRIGGER")) << run.out;
  const nlohmann::json record = read_record(home, "p1");
  EXPECT_FALSE(record.contains("pid")) << record.dump();
  EXPECT_EQ(record["state"], "offline");
}

TEST(DuplicateGuard, AHandoffChildGivesThePerchBackToItsLiveChainRoot) {
  const VeskHome home;
  seed_record(home, "p1", platform::current_process_id());
  const VeskRun run = home.run(kPollOnce, {{"VESK_HANDOFF_CHILD", "1"}});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_record(home, "p1")["pid"], platform::current_process_id());
}

TEST(DuplicateGuard, ARecordOfAReusedPidIsTakenOver) {
  const VeskHome home;
  // This test's pid is running, but it did not start at the recorded time.
  home.write(home.perches() / "p1" / "info.json",
             R"({"vesk_id":"p1","pid":)" + std::to_string(platform::current_process_id()) +
                 R"(,"pid_start":1,"state":"listener"})");
  const VeskRun run = home.run(kPollOnce);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_FALSE(contains(run.err, "DUPLICATE:")) << run.err;
}

TEST(DuplicateGuard, AMalformedRecordIsKeptAsideAndReplaced) {
  const VeskHome home;
  home.write(home.perches() / "p1" / "info.json", "{not json");
  const VeskRun run = home.run(kPollOnce);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(contains(run.err, "malformed info.json")) << run.err;
  std::ifstream kept(home.perches() / "p1" / "info.json.corrupt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{not json");
  EXPECT_EQ(home.record("p1")["state"], "offline");
}

TEST(DuplicateGuard, AFailedWriteSaysWhyAndLeavesNoTemporaryFile) {
  const VeskHome home;
  fs::create_directories(home.perches() / "p1" / "info.json");  // cannot be replaced by a file
  const VeskRun run = home.run(kPollOnce);
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(contains(run.err, "cannot write")) << run.err;
  EXPECT_TRUE(contains(run.err, "info.json: ")) << "the reason is missing: " << run.err;
  for (const auto& entry : fs::directory_iterator(home.perches() / "p1")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "info.json" || name == "inbox" || name == "ready" ||
                name == "info.json.corrupt")
        << "left behind: " << name;
  }
}

struct InboxCase {
  const char* label;
  Env env;
  std::vector<std::string> extra_args;
  bool messages_kept;
};

class Inbox : public testing::TestWithParam<InboxCase> {};

TEST_P(Inbox, WaitingMessagesSurviveEveryPollWithoutSetup) {
  const InboxCase& c = GetParam();
  const VeskHome home;
  seed_record(home, "p1", 4294967295LL);
  home.write(home.perches() / "p1" / "inbox" / "foo.msg", "hello from foo");
  std::vector<std::string> args = kPollOnce;
  args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
  const VeskRun run = home.run(args, c.env);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(fs::exists(home.perches() / "p1" / "inbox" / "foo.msg"), c.messages_kept);
  EXPECT_TRUE(fs::is_directory(home.perches() / "p1" / "inbox"));
}

const InboxCase kInboxCases[] = {
    {"plain", {}, {}, true},
    {"handoff_child", {{"VESK_HANDOFF_CHILD", "1"}}, {}, true},
    {"under_wrapper", {{"VESK_UNDER_WRAPPER", "1"}}, {}, true},
    {"setup_resets", {}, {"--setup"}, false},
    // Its chain root did the set-up; messages may have arrived since.
    {"handoff_child_ignores_setup", {{"VESK_HANDOFF_CHILD", "1"}}, {"--setup"}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, Inbox, testing::ValuesIn(kInboxCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Poll, AnnouncesAMessageThatArrivesAndKeepsIt) {
  const VeskHome home;
  std::thread sender([&home] {
    wait_until_listening(home, "p1");
    home.write(home.perches() / "p1" / "inbox" / "new.msg", "hi");
  });
  const VeskRun run = home.run({"poll", "p1", "listen", "--once", "--pulse-interval", "30"}, {},
                               milliseconds(10000));
  sender.join();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "new.msg")) << run.out;
  EXPECT_FALSE(contains(run.out, "PULSE_TRIGGER")) << run.out;
  EXPECT_TRUE(fs::exists(home.perches() / "p1" / "inbox" / "new.msg"));
}

// Messages that waited before the poll started are the hooks' to read, not
// news; each that arrives while it listens is announced once, even if it
// leaves and comes back.
TEST(Poll, AnnouncesEachArrivalOnceAndNothingThatWaited) {
  const VeskHome home;
  const fs::path inbox = home.perches() / "p1" / "inbox";
  for (const char* name : {"waiting-1.msg", "waiting-2.msg"})
    home.write(inbox / name, "old");
  std::thread sender([&] {
    wait_until_listening(home, "p1");
    home.write(inbox / "a.msg", "a");
    home.write(inbox / "b.msg", "b");
    std::this_thread::sleep_for(milliseconds(700));  // both announced
    fs::remove(inbox / "a.msg");
    home.write(inbox / "c.msg", "c");
    home.write(inbox / "a.msg", "a again");
  });
  const VeskRun run =
      home.run({"poll", "p1", "listen", "--pulse-interval", "2"}, {}, milliseconds(20000));
  sender.join();
  EXPECT_EQ(run.code, 0) << run.err;
  const auto event = [](const char* name) {
    return std::string("<EVENT type=\"message\" perch=\"p1\" file=\"") + name + "\">\n";
  };
  EXPECT_EQ(lf_only(run.out), event("a.msg") + event("b.msg") + event("c.msg") + "PULSE_TRIGGER\n");
}

// A waiting poll lists its inbox only when the directory's stamp changed.
// Two messages within one tick of the clock that stamps the directory leave
// one stamp: a message that came after the listing and kept the stamp is
// announced all the same (here its stamp is put back as such a clock would
// leave it).
TEST(Poll, AnnouncesAMessageThatLeftTheInboxStampAsItWas) {
#ifdef _WIN32
  // The C++ library sets file times through _wutime, which cannot open a
  // directory; the stamp's rule is the same code on both sides.
  GTEST_SKIP() << "a directory's modification time cannot be set back here";
#endif
  const VeskHome home;
  const fs::path inbox = home.perches() / "p1" / "inbox";
  std::thread sender([&] {
    wait_until_listening(home, "p1");
    std::this_thread::sleep_for(milliseconds(2200));  // the inbox's stamp is old by now
    home.write(inbox / "m1", "hi");
    const auto stamp = fs::last_write_time(inbox);
    std::this_thread::sleep_for(milliseconds(700));  // m1 listed and announced
    home.write(inbox / "m2", "hi");
    fs::last_write_time(inbox, stamp);
  });
  const VeskRun run =
      home.run({"poll", "p1", "listen", "--pulse-interval", "3"}, {}, milliseconds(20000));
  sender.join();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.code, 0) << run.err;
  for (const char* name : {"m1", "m2"}) {
    const std::string event = std::string("file=\"") + name + "\">";
    const std::size_t at = run.out.find(event);
    EXPECT_NE(at, std::string::npos) << run.out;
    if (at != std::string::npos) {
      EXPECT_EQ(run.out.find(event, at + 1), std::string::npos) << run.out;
    }
  }
}

struct PendingCase {
  const char* label;
  Env env;
  int exit_code;
  const char* tag;
};

class PendingHandoff : public testing::TestWithParam<PendingCase> {};

// Both end at once, long before the 30-second pulse; the time limit only
// keeps a faulty tool from holding the test.
TEST_P(PendingHandoff, EndsAtOnceWithItsTag) {
  const PendingCase& c = GetParam();
  const VeskHome home;
  home.write_manifest(home.install_copy("inst").parent_path());
  Env env = c.env;
  env.emplace_back("KIV_TRAMPOLINE_GUARD", "1");
  const VeskRun run =
      home.run({"poll", "p1", "listen", "--pulse-interval", "30"}, env, milliseconds(10000));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.code, c.exit_code) << run.err;
  EXPECT_TRUE(contains(run.err, std::string(c.tag) + "p1")) << run.err;
  EXPECT_FALSE(contains(run.err, "HANDOFF:p1 target=")) << run.err;
}

const PendingCase kPendingCases[] = {
    {"handoff_child_bubbles", {{"VESK_HANDOFF_CHILD", "1"}}, 42, "HANDOFF_BUBBLE:"},
    {"under_wrapper_defers", {{"VESK_UNDER_WRAPPER", "1"}}, 2, "HANDOFF_DEFER:"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PendingHandoff, testing::ValuesIn(kPendingCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PendingHandoffWhileWaiting, IsNoticedOnAWakeUp) {
  const VeskHome home;
  const fs::path copy = home.install_copy("inst");
  std::thread installer([&] {
    wait_until_listening(home, "p1");
    home.write_manifest(copy.parent_path());
  });
  const VeskRun run = home.run({"poll", "p1", "listen", "--pulse-interval", "30"},
                               {{"VESK_HANDOFF_CHILD", "1"}}, milliseconds(10000));
  installer.join();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.code, 42) << run.err;
  EXPECT_TRUE(contains(run.err, "HANDOFF_BUBBLE:p1")) << run.err;
}

// A manifest rewritten with the same size within the resolution of its
// modification time (a second in Windows builds) looks unchanged by both.
// Here both are kept on purpose, with a time ahead of the clock, so that
// the watch can never be sure the rewrite came later: it must read again.
TEST(PendingHandoffWhileWaiting, ARewriteKeepingSizeAndTimeIsNoticed) {
  const VeskHome home;
  const fs::path manifest = home.path() / ".claude/plugins/installed_plugins.json";
  fs::create_directories(home.path() / "inst-a");  // no copy there: nothing to hand off to
  home.write_manifest(home.path() / "inst-a");
  const auto stamp = fs::file_time_type::clock::now() + std::chrono::minutes(1);
  fs::last_write_time(manifest, stamp);
  const fs::path copy = home.install_copy("inst-b");  // a name as long as inst-a
  std::thread installer([&] {
    wait_until_listening(home, "p1");
    home.write_manifest(copy.parent_path());
    fs::last_write_time(manifest, stamp);
  });
  const VeskRun run = home.run({"poll", "p1", "listen", "--pulse-interval", "30"},
                               {{"VESK_HANDOFF_CHILD", "1"}}, milliseconds(10000));
  installer.join();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.code, 42) << run.err;
}

// A chain root relays to stand-in copies that report how they were started.
class Relay : public testing::Test {
 protected:
  fs::path install_fake(const std::string& dir_name, int exit_code) {
    const fs::path dir = home_.path() / dir_name;
    fs::create_directories(dir);
    const fs::path copy = dir / fs::path(VESK_EXE).filename();
    fs::copy_file(FAKE_COPY_EXE, copy, fs::copy_options::overwrite_existing);
    home_.write(dir / "exit_code", std::to_string(exit_code));
    return copy;
  }

  VeskRun run_root() {
    // The guard keeps the root from handing off at start-up; its poll finds
    // the copy and relays.
    return home_.run({"poll", "p1", "listen", "--pulse-interval", "30"},
                     {{"KIV_TRAMPOLINE_GUARD", "1"}}, milliseconds(10000));
  }

  VeskHome home_;
};

TEST_F(Relay, ForwardsTheChildsOutputAndExitCode) {
  const fs::path copy = install_fake("b", 7);
  home_.write_manifest(copy.parent_path());
  const VeskRun run = run_root();
  EXPECT_EQ(run.code, 7) << run.err;
  EXPECT_TRUE(contains(run.err, "HANDOFF:p1 target=" + copy.string())) << run.err;
  EXPECT_TRUE(contains(run.out, "copy b args: poll p1 listen --pulse-interval 30")) << run.out;
  EXPECT_TRUE(contains(run.err, "copy b VESK_HANDOFF_CHILD=1")) << run.err;
}

TEST_F(Relay, FollowsABubbleToTheNextCopy) {
  const fs::path c = install_fake("c", 5);
  const fs::path b = install_fake("b", 42);
  home_.write(b.parent_path() / "next_manifest", manifest_for(c.parent_path()));
  home_.write_manifest(b.parent_path());
  const VeskRun run = run_root();
  EXPECT_EQ(run.code, 5) << run.err;
  EXPECT_TRUE(contains(run.err, "HANDOFF:p1 target=" + b.string())) << run.err;
  EXPECT_TRUE(contains(run.err, "HANDOFF:p1 target=" + c.string())) << run.err;
  EXPECT_TRUE(contains(run.out, "copy b args:")) << run.out;
  EXPECT_TRUE(contains(run.out, "copy c args:")) << run.out;
}

TEST_F(Relay, RunsACopyThatKeepsBubblingOnlyOnce) {
  const fs::path b = install_fake("b", 42);  // bubbles, and the manifest keeps naming it
  home_.write_manifest(b.parent_path());
  const VeskRun run = run_root();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_TRUE(contains(run.err, "stopping the relay")) << run.err;
  std::size_t starts = 0;
  for (std::size_t at = 0; (at = run.out.find("copy b args:", at)) != std::string::npos; ++at)
    ++starts;
  EXPECT_EQ(starts, 1u) << run.out;
}

#ifndef _WIN32
// A request to stop ends the wait loop, and the poll gives its perch back
// before it ends, whichever of the usual signals it was.
class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, GivesThePerchBack) {
  const VeskHome home;
  auto poll = home.start({"poll", "p1", "listen", "--pulse-interval", "30"});
  ASSERT_TRUE(wait_until([&] { return home.record("p1").contains("pid"); }));
  ::kill(home.record("p1")["pid"].get<pid_t>(), GetParam());
  const VeskRun run = poll.get();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.code, 128 + GetParam()) << run.err;
  EXPECT_FALSE(home.record("p1").contains("pid")) << home.record("p1").dump();
  EXPECT_EQ(home.record("p1")["state"], "offline");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT));

// The root holds the perch and the copy takes it over as a handoff child;
// ending the root must end the copy too, and free the perch.
TEST(RelayStop, EndingTheChainRootEndsItsCopy) {
  const VeskHome home;
  const fs::path copy = home.install_copy("inst");
  auto root = home.start({"poll", "p1", "listen", "--pulse-interval", "30"},
                         {{"KIV_TRAMPOLINE_GUARD", "1"}});
  ASSERT_TRUE(wait_until([&] { return home.record("p1").contains("pid"); }));
  const pid_t root_pid = home.record("p1")["pid"].get<pid_t>();
  home.write_manifest(copy.parent_path());
  pid_t copy_pid = 0;
  ASSERT_TRUE(wait_until([&] {
    const auto record = home.record("p1");
    copy_pid = record.contains("pid") ? record["pid"].get<pid_t>() : 0;
    return copy_pid != 0 && copy_pid != root_pid;
  }));
  ::kill(root_pid, SIGTERM);
  const VeskRun run = root.get();
  EXPECT_FALSE(run.timed_out) << run.err;
  EXPECT_TRUE(contains(run.err, "HANDOFF:p1 target=")) << run.err;
  EXPECT_NE(::kill(copy_pid, 0), 0) << "the copy outlived its chain root";
  const VeskRun next = home.run(kPollOnce);
  EXPECT_EQ(next.code, 0) << next.err;
  EXPECT_FALSE(contains(next.err, "DUPLICATE:")) << next.err;
}
#endif

}  // namespace
