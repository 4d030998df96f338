// The start-up handoff decision, on every manifest situation.
#include <gtest/gtest.h>

#include <string>

#include "cli/version.h"
#include "testing/vesk_home.h"

namespace {

using namespace tool_testing;

// Chooses which check of stderr the parametrized test makes; the exit code and the version text
// are expected either way.
enum class Expect { run_here, trampoline };

// One row of the table: the test calls arrange on a new home, runs the tool with env and judges
// stderr by expect. Since arrange is a plain function pointer, the lambdas in the table cannot
// capture anything.
struct ManifestSituation {
  const char* label;
  // Lays out the situation in `home`; returns the copy a trampoline must name.
  fs::path (*arrange)(const VeskHome& home);
  Env env;
  Expect expect;
};

// Rows that expect run_here return an empty path, which the test does not read; the trampoline
// branch alone uses it.
const ManifestSituation kSituations[] = {
    {"missing_manifest", [](const VeskHome&) { return fs::path(); }, {}, Expect::run_here},
    {"malformed_manifest",
     [](const VeskHome& h) {
       h.write(h.path() / ".claude/plugins/installed_plugins.json", "NOT JSON");
       return fs::path();
     },
     {},
     Expect::run_here},
    {"foreign_plugin_only",
     [](const VeskHome& h) {
       // A copy is installed and named, but under another plugin's key, so the key has to rule it
       // out and not a lacking file.
       const fs::path copy = h.install_copy("inst");
       h.write(h.path() / ".claude/plugins/installed_plugins.json",
               R"({"plugins":{"other@mp":[{"installPath":")" + copy.parent_path().string() +
                   R"("}]}})");
       return fs::path();
     },
     {},
     Expect::run_here},
    {"empty_install_path",
     [](const VeskHome& h) {
       h.write(h.path() / ".claude/plugins/installed_plugins.json",
               R"({"plugins":{"kiv@nubrae":[{"installPath":""}]}})");
       return fs::path();
     },
     {},
     Expect::run_here},
    {"install_dir_without_tool",
     [](const VeskHome& h) {
       // The directory exists but holds no file of the tool's name, so look_up stops at its
       // regular-file check.
       fs::create_directories(h.path() / "empty");
       h.write_manifest(h.path() / "empty");
       return fs::path();
     },
     {},
     Expect::run_here},
    {"tool_name_is_a_directory",
     [](const VeskHome& h) {
       // A directory stands where the executable should be: a mere existence test would accept it,
       // while is_regular_file does not.
       fs::create_directories(h.path() / "inst" / fs::path(VESK_EXE).filename());
       h.write_manifest(h.path() / "inst");
       return fs::path();
     },
     {},
     Expect::run_here},
    {"install_dir_is_own_dir",
     [](const VeskHome& h) {
       // The candidate is the executable under test. It passes the file check, so is_running_copy
       // has to turn it down, or the tool would hand off to itself.
       h.write_manifest(fs::path(VESK_EXE).parent_path());
       return fs::path();
     },
     {},
     Expect::run_here},
    {"copy_installed",
     [](const VeskHome& h) {
       const fs::path copy = h.install_copy("inst");
       h.write_manifest(copy.parent_path());
       return copy;
     },
     {},
     Expect::trampoline},
    {"copy_installed_but_guarded",
     [](const VeskHome& h) {
       // The same layout as in the row before, so the guard in env makes the whole difference;
       // trampoline_if_pending tests it before it looks at the manifest.
       h.write_manifest(h.install_copy("inst").parent_path());
       return fs::path();
     },
     {{"KIV_TRAMPOLINE_GUARD", "1"}},
     Expect::run_here},
};

class StartupHandoff : public testing::TestWithParam<ManifestSituation> {};

TEST_P(StartupHandoff, HandsOffOnlyToAnotherInstalledCopy) {
  const ManifestSituation& situation = GetParam();
  const VeskHome home;
  const fs::path copy = situation.arrange(home);
  const VeskRun run = home.run({"--version"}, situation.env);

  EXPECT_EQ(run.code, 0) << run.err;
  // Expected whichever copy runs the command, so it shows that a handoff does not lose the
  // command; which copy ran it is judged from stderr below.
  EXPECT_TRUE(contains(run.out, "vesk " + std::string(cli::kVersion))) << run.out;
  if (situation.expect == Expect::trampoline) {
    EXPECT_TRUE(contains(run.err, "HANDOFF: trampoline -> " + copy.string())) << run.err;
  } else {
    EXPECT_FALSE(contains(run.err, "trampoline")) << run.err;
    EXPECT_FALSE(contains(run.err, "HANDOFF:")) << run.err;
  }
}

// gtest builds each test's name from the label, so labels must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Situations, StartupHandoff, testing::ValuesIn(kSituations),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StartupHandoffChain, TheCopyRunsTheCommandWithTheGuardOn) {
  const VeskHome home;
  home.write_manifest(home.install_copy("inst").parent_path());
  // The copy sees the same manifest; only the guard keeps it from handing
  // off again, so one marker means exactly one hop.
  const VeskRun run = home.run({"list"});
  // Where the process cannot be replaced, this is the copy's exit code as hand_over returned it.
  EXPECT_EQ(run.code, 0);
  // The first and last positions differ as soon as a second marker is written.
  EXPECT_EQ(run.err.find("HANDOFF: trampoline"), run.err.rfind("HANDOFF: trampoline")) << run.err;
  // The new home has no listeners, so this hint shows that the list command ran to its end after
  // the handoff.
  EXPECT_TRUE(contains(run.err, "No online listeners. Pass --all to include offline.")) << run.err;
}

TEST(CommandLine, ErrorsGoToStderrWithAFailureStatus) {
  const VeskHome home;
  const VeskRun unknown = home.run({"frobnicate"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(contains(unknown.err, "frobnicate")) << unknown.err;
  EXPECT_TRUE(unknown.out.empty()) << unknown.out;

  const VeskRun empty = home.run({});
  // Without arguments the usage text may come on either stream, so both are searched, but the
  // status must be a failure; --help below has to succeed and print to stdout.
  EXPECT_NE(empty.code, 0);
  EXPECT_TRUE(contains(empty.out + empty.err, "Ruvaziv vesk messaging for Claude Code"));

  const VeskRun help = home.run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(contains(help.out, "Ruvaziv vesk messaging for Claude Code")) << help.out;
}

TEST(FaultSwitch, AnUnknownFaultIsAClearError) {
  const VeskHome home;
  const VeskRun run = home.run({"list"}, {{"VESK_REFERENCE_FAULT", "no-such-fault"}});
  EXPECT_EQ(run.code, 2);
  // This wording belongs to the build that has a fault table; the test below expects another
  // message from the build without one.
  EXPECT_TRUE(contains(run.err, "names no known fault: 'no-such-fault'")) << run.err;
  EXPECT_EQ(home.run({"list"}, {{"VESK_REFERENCE_FAULT", ""}}).code, 0);
}

// The reference tool carries no fault table: a fault name is refused, not
// ignored, and without one it runs.
TEST(FaultSwitch, TheReferenceToolHasNoFaults) {
  const VeskHome home;
  const auto run = [&](std::string fault) {
    // Runs a different executable from the one home.run starts, so the environment is laid out by
    // hand. HOME and USERPROFILE cover POSIX and Windows, and all the paths lead into the
    // temporary home, away from the user's own.
    platform::ProcessOptions options{REFERENCE_VESK_EXE,
                                     {"list"},
                                     {{"HOME", home.path().string()},
                                      {"USERPROFILE", home.path().string()},
                                      {"KIV_HOME", (home.path() / ".kiv").string()},
                                      {"VESK_REFERENCE_FAULT", std::move(fault)}},
                                     std::chrono::seconds(20)};
    platform::ProcessResult result;
    // Checks that the process could be run at all; its exit code is judged by the callers. An
    // ASSERT would not compile here, since it returns void and this lambda returns a result.
    EXPECT_FALSE(platform::run_process(options, result));
    return result;
  };
  const platform::ProcessResult faulty = run("pulse-on-stderr");
  EXPECT_EQ(faulty.exit_code, 2);
  EXPECT_TRUE(contains(faulty.err, "this build of the tool has none: 'pulse-on-stderr'"))
      << faulty.err;
  EXPECT_EQ(run("").exit_code, 0);
}

TEST(CommandLine, UnimplementedSubcommandsSaySoAndFail) {
  const VeskHome home;
  // The first element spells out its type because the list's element type is deduced from it; a
  // bare braced list would give nothing to deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"send", "bob"}, {"live", "fork", "a", "b"}}) {
    const VeskRun run = home.run(args);
    EXPECT_EQ(run.code, 2) << args[0];
    // An unknown subcommand also exits with 2, so the text is what tells a known but unavailable
    // one apart.
    EXPECT_TRUE(contains(run.err, "not available in the reference tool")) << run.err;
  }
}

}  // namespace
