// What the tool does with a damaged or hostile home: records nested past
// any sense, manifests too large or naming impossible paths, and homes it
// must not write into.
#include <gtest/gtest.h>

#include "testing/vesk_home.h"

namespace {

using namespace tool_testing;

// One command run against the damaged perch: `says` is a fragment that must occur in stderr, and
// `label` becomes the end of the test's name, so each must be unique and hold only letters, digits
// and underscores.
struct DeepRecordCase {
  const char* label;
  std::vector<std::string> args;
  std::optional<int> code;
  const char* says;
};

class DeepRecord : public testing::TestWithParam<DeepRecordCase> {};

// Read whole, a record like this exhausts the stack of whatever writes it
// back; it must be refused before it is built, and left as it is.
TEST_P(DeepRecord, IsRefusedAndLeftUntouched) {
  const DeepRecordCase& c = GetParam();
  const VeskHome home;
  // The brackets balance, so this is well-formed JSON of 120,000 bytes. Only its depth of 60,000
  // breaks a rule, which is why the expected message speaks of nesting and not of syntax.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  home.write(home.perches() / "z" / "info.json", deep);
  const VeskRun run = home.run(c.args);
  EXPECT_EQ(run.code, c.code) << run.err;
  EXPECT_TRUE(contains(run.err, c.says)) << run.err;
  // Compared byte for byte: writing the record back, even with the same meaning, would fail here.
  EXPECT_EQ(read_text(home.perches() / "z" / "info.json"), deep);
  // An inbox, a ready file, a temporary file or a saved copy of the bad record would each show up
  // here, so the refusal has to come before the perch is laid out.
  for (const auto& entry : fs::directory_iterator(home.perches() / "z")) {
    EXPECT_EQ(entry.path().filename(), "info.json") << "left behind: " << entry.path();
  }
}

// The two `live` commands need this one record and exit with 1. `list` covers every perch, so it
// reports the bad one on stderr, passes over it and still exits with 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, DeepRecord,
    testing::Values(DeepRecordCase{"live_stop",
                                   {"live", "stop", "z"},
                                   1,
                                   "malformed info.json: nested deeper than 64 levels"},
                    DeepRecordCase{"live_start",
                                   {"live", "start", "z"},
                                   1,
                                   "malformed info.json: nested deeper than 64 levels"},
                    DeepRecordCase{
                        "list_verbose",
                        {"list", "--all", "--verbose"},
                        0,
                        "skipping perch z: malformed info.json: nested deeper than 64 levels"}),
    [](const auto& info) { return std::string(info.param.label); });

struct UnusableHomeCase {
  const char* label;
  Env env;
  const char* says;
};

class UnusableHome : public testing::TestWithParam<UnusableHomeCase> {};

// Without an absolute home the tool would write wherever it was started.
TEST_P(UnusableHome, StopsBeforeWritingAnything) {
  const UnusableHomeCase& c = GetParam();
  const VeskHome home;
  // These are the places that a relative home would resolve to, seen from the directory the test
  // runs in.
  const fs::path here_kiv = fs::current_path() / ".kiv";
  const fs::path here_relative = fs::current_path() / "relative-kiv";
  // Either entry may already exist for reasons of its own, so the test compares before with after
  // and does not demand absence.
  const bool had_kiv = fs::exists(here_kiv);
  const bool had_relative = fs::exists(here_relative);
  for (const auto& args :
       {std::vector<std::string>{"poll", "p1", "--pulse-interval", "0"},
        std::vector<std::string>{"live", "start", "a1"}, std::vector<std::string>{"list"}}) {
    const VeskRun run = home.run(args, c.env);
    // An unusable home gives 2, unlike the 1 of an absolute home that cannot be read (see
    // UnusableDataDir below).
    EXPECT_EQ(run.code, 2) << args[0] << ": " << run.err;
    EXPECT_TRUE(contains(run.err, c.says)) << run.err;
  }
  EXPECT_EQ(fs::exists(here_kiv), had_kiv) << "wrote into the current directory";
  EXPECT_EQ(fs::exists(here_relative), had_relative) << "wrote into the current directory";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableHome,
    testing::Values(UnusableHomeCase{"none",
                                     {{"HOME", ""}, {"USERPROFILE", ""}, {"KIV_HOME", ""}},
                                     "no home directory"},
                    UnusableHomeCase{"relative_kiv_home",
                                     {{"KIV_HOME", "relative-kiv"}},
                                     "KIV_HOME must be an absolute path"}),
    [](const auto& info) { return std::string(info.param.label); });

// The path is absolute, so it gets past the check on relative homes, and the failure comes only
// when the perches below it are listed. An error must not pass for an empty home, hence the last
// expectation.
TEST(UnusableDataDir, ListSaysWhyWhenKivHomeIsAFile) {
  const VeskHome home;
  home.write(home.path() / "file", "");
  const VeskRun run = home.run({"list"}, {{"KIV_HOME", (home.path() / "file").string()}});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(contains(run.err, "cannot read")) << run.err;
  EXPECT_FALSE(contains(run.err, "No online listeners")) << run.err;
}

// Cut at the NUL, the path would name the directory that holds a copy.
TEST(Manifest, AnInstallPathWithNulMeansNoHandoff) {
  const VeskHome home;
  const fs::path copy = home.install_copy("inst");
  // The NUL is built with a count because appending the literal "\0" would append nothing. dump()
  // writes it as an escape, so the manifest stays valid JSON and only the path inside it is
  // impossible.
  home.write(
      home.path() / ".claude/plugins/installed_plugins.json",
      nlohmann::json{
          {"plugins",
           {{"kiv@nubrae",
             {{{"installPath", copy.parent_path().string() + std::string(1, '\0') + "x"}}}}}}}
          .dump());
  const VeskRun run = home.run({"list"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_FALSE(contains(run.err, "HANDOFF")) << run.err;
}

TEST(Manifest, AnOversizedOneMeansNoHandoffAndOneNotice) {
  const VeskHome home;
  const fs::path copy = home.install_copy("inst");
  const std::string manifest = manifest_for(copy.parent_path());
  // Valid JSON that names a copy, padded past the cap.
  home.write(home.path() / ".claude/plugins/installed_plugins.json",
             manifest + std::string(16 * 1024 * 1024, ' '));
  // The pulse in the output shows that the poll did its own waiting to the end, giving a repeated
  // notice the chance to appear.
  const VeskRun run =
      home.run({"poll", "p1", "listen", "--pulse-interval", "1"}, {{"KIV_TRAMPOLINE_GUARD", "1"}});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_FALSE(contains(run.err, "HANDOFF")) << run.err;
  EXPECT_TRUE(contains(run.out, "PULSE_TRIGGER")) << run.out;
  const std::size_t first = run.err.find("larger than");
  // Without this stop a missing notice would pass: npos + 1 wraps to 0, the second search finds
  // nothing either, and the check below would hold.
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("larger than", first + 1), std::string::npos)
      << "one notice, not one per wake: " << run.err;
}

}  // namespace
