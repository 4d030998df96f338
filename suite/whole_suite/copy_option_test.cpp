// The newer build a run names with --copy: every scenario installs it as
// the copy that the running build (--tool) hands off to; the report and the
// summary name it, a failure's report says which copy it ran, and
// --keep-failed-dirs keeps its staged copy as it keeps the tool's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "whole_suite/suite_child.h"

namespace {

namespace fs = std::filesystem;

constexpr char kBothSides[] = "trampoline_forwards_to_new_binary";

struct Builds {
  platform::TempDir dir;
  Builds() {
    std::error_code error;
    dir = platform::TempDir::create(error);
    if (error) throw fs::filesystem_error("builds", error);
  }
  std::string path(const char* name) const { return (dir.path() / name).string(); }
};

std::string read_text(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reference tool paired with a copy of itself under another name: the
// scenario passes, and the header, the summary and the report's root name
// the copy as it was given.
TEST(CopyOption, PairedWithItselfUnderAnotherNamePassesAndIsNamed) {
  const Builds builds;
  fs::copy_file(TOOL_EXE, builds.path("vesk-old"));
  fs::copy_file(TOOL_EXE, builds.path("vesk-new"));
  const std::string report = builds.path("report.xml");
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(
      run, {{"--tool=" + builds.path("vesk-old"), "--copy=" + builds.path("vesk-new"),
             std::string("--gtest_filter=") + kBothSides, "--gtest_output=xml:" + report},
            {},
            {}});
  const std::string& out = run.result.out;
  EXPECT_EQ(run.result.exit_code, 0) << out << run.result.err;
  EXPECT_NE(out.find("[ TOOL     ] " + builds.path("vesk-old") + "\n[ COPY     ] " +
                     builds.path("vesk-new") + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  newer copy installed: " + builds.path("vesk-new") + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(read_text(report).find("copy=\"" + builds.path("vesk-new") + "\""), std::string::npos)
      << read_text(report);
  whole_suite::expect_nothing_left_behind(run);
}

// A newer build that is not the tool: the trampoline runs it, so its own
// words and exit code fail the scenario; the failure names the copy, and
// --keep-failed-dirs keeps its staged copy for the printed commands.
TEST(CopyOption, TheCopyIsTheBuildThatRunsAndIsKeptForAFailure) {
  const Builds builds;
  const std::string next = builds.path("vesk-next");
  std::ofstream(next) << "#!/bin/sh\necho the-newer-build-ran >&2\nexit 3\n";
  ::chmod(next.c_str(), 0755);
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(
      run, {{"--copy=" + next, "--keep-failed-dirs", std::string("--gtest_filter=") + kBothSides},
            {},
            {}});
  const std::string& out = run.result.out;
  EXPECT_EQ(run.result.exit_code, 1) << out << run.result.err;
  EXPECT_NE(out.find("the-newer-build-ran"), std::string::npos) << out;
  EXPECT_NE(out.find("  newer copy: "), std::string::npos) << out;
  const std::string kept = "  kept for the copy of the --copy file: ";
  const std::size_t at = out.find(kept);
  ASSERT_NE(at, std::string::npos) << out;
  const std::string dir = out.substr(at + kept.size(), out.find('\n', at) - at - kept.size());
  EXPECT_EQ(read_text(dir + "/vesk"), read_text(next));
  // What the run kept is this test's to remove.
  for (const auto& entry : fs::directory_iterator(run.tmpdir.path()))
    fs::remove_all(entry.path());
  whole_suite::expect_nothing_left_behind(run);
}

}  // namespace
