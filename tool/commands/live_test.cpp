// `live start` and `live stop`: the psyche perch's place, its relocation
// from the legacy flat place, and stopping.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/process_id.h"
#include "testing/vesk_home.h"

namespace {

using namespace tool_testing;

// Runs the tool's `live start` and `live stop` as separate commands against a `VeskHome` and
// judges them by exit code, output and the files left under the perches directory. The `Live`
// tests seed a nested or flat psyche perch, or an agent record, run a command, then check both
// places and what `list` reports. Start has to end with the psyche perch nested and the flat place
// gone, or fail without making the agent live. The parameterised `BadId` tests need no seeded
// state and check that malformed ids are refused before anything is written.
class Live : public testing::Test {
 protected:
  fs::path nested() const { return home_.perches() / "a1" / "nested" / "a1-psyche"; }
  fs::path flat() const { return home_.perches() / "a1-psyche"; }

  // GoogleTest builds a new fixture object for each test, so no test sees perches that another one
  // laid out.
  VeskHome home_;
};

TEST_F(Live, StartLaysOutTheNestedPsychePerchOnly) {
  const VeskRun run = home_.run({"live", "start", "a1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(nested() / "ready"));
  EXPECT_TRUE(fs::exists(nested() / "info.json"));
  EXPECT_TRUE(fs::exists(home_.perches() / "a1" / "ready"));
  EXPECT_FALSE(fs::exists(flat()));
  const VeskRun list = home_.run({"list"});
  EXPECT_TRUE(contains(list.out, "LIVE:a1")) << list.out;
}

TEST_F(Live, StartMovesAFlatPsychePerchIntoAnEmptyNestedPlace) {
  // The pid, 2^32 - 1, stands for a holder that is no longer running; a running one would make
  // start refuse the move.
  home_.write(flat() / "info.json", R"({"vesk_id":"a1-psyche","pid":4294967295})");
  home_.write(flat() / "inbox" / "m.msg", "m");
  const VeskRun run = home_.run({"live", "start", "a1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_FALSE(fs::exists(flat()));
  // Comparing the whole text shows that start carries an existing record over as it is instead of
  // writing a fresh one.
  EXPECT_EQ(read_text(nested() / "info.json"), R"({"vesk_id":"a1-psyche","pid":4294967295})");
  EXPECT_TRUE(fs::exists(nested() / "inbox" / "m.msg"));
  EXPECT_TRUE(fs::exists(nested() / "ready"));
}

TEST_F(Live, StartMergesAFlatPsychePerchIntoAnOccupiedNestedPlace) {
  // Both places hold an `info.json`, so the merge has a clash to settle, while the inbox files and
  // `notes.txt` have distinct names and can move across unchanged.
  home_.write(nested() / "info.json", "nested record");
  home_.write(nested() / "inbox" / "a.msg", "a");
  home_.write(flat() / "info.json", "flat record");
  home_.write(flat() / "inbox" / "b.msg", "b");
  home_.write(flat() / "notes.txt", "notes");
  const VeskRun run = home_.run({"live", "start", "a1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(contains(run.err, "merged")) << run.err;
  EXPECT_FALSE(fs::exists(flat()));
  EXPECT_EQ(read_text(nested() / "info.json"), "nested record");
  // On a clash the nested file keeps its name and the flat one is kept beside it with `.flat`
  // added, so neither text is lost.
  EXPECT_EQ(read_text(nested() / "info.json.flat"), "flat record");
  EXPECT_EQ(read_text(nested() / "inbox" / "a.msg"), "a");
  EXPECT_EQ(read_text(nested() / "inbox" / "b.msg"), "b");
  EXPECT_EQ(read_text(nested() / "notes.txt"), "notes");
}

TEST_F(Live, StartNeverMovesAFlatPsychePerchThatALiveProcessHolds) {
  // This test's own pid is certain to be running for as long as the command does.
  home_.write(flat() / "info.json", R"({"vesk_id":"a1-psyche","pid":)" +
                                        std::to_string(platform::current_process_id()) + "}");
  const VeskRun run = home_.run({"live", "start", "a1"});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(
      contains(run.err, "held by process " + std::to_string(platform::current_process_id())))
      << run.err;
  EXPECT_TRUE(fs::exists(flat() / "info.json"));
  // The refusal has to come before the nested place is created, or a later start would find two
  // places to merge.
  EXPECT_FALSE(fs::exists(nested()));
  EXPECT_FALSE(contains(home_.run({"list"}).out, "LIVE:a1"));
}

TEST_F(Live, AStartThatFailsLeavesNothingLive) {
  // 250 characters fit the usual 255 limit for a file name, but adding `-psyche` makes 257.
  const std::string long_id(250, 'x');  // its psyche perch's name would not fit a file name
  const VeskRun refused = home_.run({"live", "start", long_id});
  EXPECT_EQ(refused.code, 2);
  EXPECT_TRUE(contains(refused.err, "longer than")) << refused.err;
  EXPECT_FALSE(fs::exists(home_.perches() / long_id));

  // A stopped agent whose psyche perch cannot be laid out stays stopped.
  ASSERT_EQ(home_.run({"live", "start", "a1"}).code, 0);
  ASSERT_EQ(home_.run({"live", "stop", "a1"}).code, 0);
  // The directory has to go first, because a file cannot be written over it; the file then blocks
  // creating anything below `nested`.
  fs::remove_all(home_.perches() / "a1" / "nested");
  home_.write(home_.perches() / "a1" / "nested", "a file where a directory belongs");
  const VeskRun failed = home_.run({"live", "start", "a1"});
  EXPECT_EQ(failed.code, 1);
  EXPECT_FALSE(contains(home_.run({"list"}).out, "LIVE:a1"));
  EXPECT_EQ(home_.record("a1")["state"], "offline");
}

TEST_F(Live, StopMarksTheAgentOffline) {
  ASSERT_EQ(home_.run({"live", "start", "a1"}).code, 0);
  // The second agent shows that stopping one by id leaves others live, and gives `--all` something
  // to stop.
  ASSERT_EQ(home_.run({"live", "start", "a2"}).code, 0);
  const VeskRun one = home_.run({"live", "stop", "a1"});
  EXPECT_EQ(one.code, 0) << one.err;
  EXPECT_TRUE(contains(home_.run({"list", "--offline"}).out, "OFFLINE:a1"));
  EXPECT_TRUE(contains(home_.run({"list"}).out, "LIVE:a2"));

  // By now a1 is already offline, so `--all` also has to succeed with a stopped agent present.
  EXPECT_EQ(home_.run({"live", "stop", "--all"}).code, 0);
  const VeskRun list = home_.run({"list"});
  EXPECT_TRUE(list.out.empty()) << list.out;
}

// An agent stopped already, by `live stop` or while a poll held its perch:
// a second stop says so and writes nothing.
TEST_F(Live, StopOfAStoppedAgentSaysSoAndChangesNothing) {
  ASSERT_EQ(home_.run({"live", "start", "a1"}).code, 0);
  ASSERT_EQ(home_.run({"live", "stop", "a1"}).code, 0);
  // This record still has a running pid and the state `listener`; only its `agent` field says
  // stopped, so stop cannot decide from `state` alone.
  home_.write(home_.perches() / "a2" / "info.json",
              nlohmann::json{{"vesk_id", "a2"},
                             {"mode", "listen"},
                             {"state", "listener"},
                             {"pid", platform::current_process_id()},
                             {"agent", "stopped"}}
                  .dump());
  for (const char* id : {"a1", "a2"}) {
    const fs::path record = home_.perches() / id / "info.json";
    const std::string before = read_text(record);
    const std::string psyche_before = read_text(nested() / "info.json");
    // Equal bytes would not reveal a rewrite with the same content, so the modification time is
    // compared too.
    const auto written = fs::last_write_time(record);
    const VeskRun again = home_.run({"live", "stop", id});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(lf_only(again.out), "live agent " + std::string(id) + " is already stopped\n")
        << again.out;
    EXPECT_EQ(read_text(record), before);
    EXPECT_EQ(fs::last_write_time(record), written) << "the record was written again";
    EXPECT_EQ(read_text(nested() / "info.json"), psyche_before);
  }
}

TEST_F(Live, StopOfAnUnknownAgentIsAClearError) {
  const VeskRun run = home_.run({"live", "stop", "ghost"});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(contains(run.err, "no live agent 'ghost'")) << run.err;
  // Naming neither an agent nor `--all` is a usage error with code 2, unlike the code 1 for an
  // unknown agent.
  EXPECT_EQ(home_.run({"live", "stop"}).code, 2);
}

// Ids become path components: a bad one is refused before anything is
// created, so it can never reach outside the perches directory.
class BadId : public testing::TestWithParam<const char*> {};

TEST_P(BadId, IsRefusedAndTouchesNothing) {
  const VeskHome home;
  // The pulse interval of 0 makes a poll end at once, so an id accepted by mistake fails the
  // checks instead of leaving the test waiting.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"poll", GetParam(), "--pulse-interval", "0"},
        std::vector<std::string>{"live", "start", GetParam()},
        std::vector<std::string>{"live", "stop", GetParam()}}) {
    const VeskRun run = home.run(args);
    EXPECT_EQ(run.code, 2) << args[0] << ": " << run.err;
    EXPECT_TRUE(contains(run.err, "invalid id")) << run.err;
  }
  EXPECT_FALSE(fs::exists(home.path() / ".kiv"));
  EXPECT_FALSE(fs::exists(home.path().parent_path() / "escape"));
}

// The values cover an empty id, the two dot names, both kinds of path separator, a colon and a
// control character.
INSTANTIATE_TEST_SUITE_P(Ids, BadId,
                         testing::Values("", ".", "..", "../escape", "a/b", "a\\b", "a:b",
                                         "tab\tid"));

}  // namespace
