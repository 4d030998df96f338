// The suite's temporary directory as the user's environment names it: a
// relative TMPDIR still gives every scenario absolute paths, and one that
// cannot be used ends the run before its first scenario with one message
// that names the variable and the path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "whole_suite/suite_child.h"

namespace {

namespace fs = std::filesystem;

// Which scenario executable a row runs, and how TMPDIR names the run's
// directory relative to the suite's working directory (its parent).
struct RelativeRow {
  const char* name;
  std::string executable;
  std::string (*relative)(const fs::path& dir);
  std::size_t ignored;
};

void PrintTo(const RelativeRow& row, std::ostream* out) {
  *out << row.name;
}

class RelativeTmpdir : public testing::TestWithParam<RelativeRow> {};

TEST_P(RelativeTmpdir, EveryScenarioPasses) {
  const RelativeRow& row = GetParam();
  const std::size_t listed = whole_suite::listed_scenarios(row.executable);
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::SuiteOptions options{{}, {}, {}, row.executable};
  options.working_dir = run.tmpdir.path().parent_path().string();
  options.tmpdir = row.relative(run.tmpdir.path());
  whole_suite::run_suite(run, options);
  const std::string output = run.result.out + run.result.err;
  EXPECT_EQ(run.result.exit_code, 0) << output;
  EXPECT_NE(output.find(whole_suite::passed_line(listed - row.ignored)), std::string::npos)
      << output;
  EXPECT_EQ(output.find("must be an absolute path"), std::string::npos) << output;
  whole_suite::expect_nothing_left_behind(run);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, RelativeTmpdir,
    testing::Values(
        RelativeRow{"twenty", "", [](const fs::path& dir) { return dir.filename().string(); },
                    whole_suite::kIgnoredScenarios},
        RelativeRow{"extended", EXTENDED_EXE,
                    [](const fs::path& dir) { return "./" + dir.filename().string() + "/"; }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The user nobody, for whom permissions apply as they do to a user who is
// not root.
constexpr char kNobody[] = "65534";

std::vector<std::string> as_a_user() {
  if (::geteuid() != 0) return {};
  return {"/usr/bin/setpriv", std::string("--reuid=") + kNobody, std::string("--regid=") + kNobody,
          "--clear-groups"};
}

// A TMPDIR that cannot be used, made in `place` (which others may search).
struct UnusableRow {
  const char* name;
  std::function<std::string(const fs::path& place)> make;
  bool relative = false;  // TMPDIR is relative to `place`, the working directory
};

void PrintTo(const UnusableRow& row, std::ostream* out) {
  *out << row.name;
}

const UnusableRow kUnusableRows[] = {
    {"missing", [](const fs::path& place) { return (place / "missing").string(); }},
    {"missing_relative", [](const fs::path&) { return std::string("missing"); }, true},
    {"a_file",
     [](const fs::path& place) {
       std::ofstream(place / "file") << "x";
       return (place / "file").string();
     }},
    {"a_dangling_link",
     [](const fs::path& place) {
       fs::create_symlink(place / "gone", place / "link");
       return (place / "link").string();
     }},
    {"unwritable",
     [](const fs::path& place) {
       fs::create_directory(place / "read-only");
       fs::permissions(place / "read-only",
                       fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                       fs::perm_options::remove);
       return (place / "read-only").string();
     }},
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++found;
  return found;
}

class UnusableTmpdir : public testing::TestWithParam<UnusableRow> {};

TEST_P(UnusableTmpdir, EndsTheRunWithOneMessageNamingIt) {
  const UnusableRow& row = GetParam();
  std::error_code error;
  const platform::TempDir place = platform::TempDir::create(error);
  ASSERT_FALSE(error) << error.message();
  fs::permissions(place.path(), fs::perms::others_exec | fs::perms::group_exec,
                  fs::perm_options::add);
  const std::string value = row.make(place.path());
  const fs::path absolute = row.relative ? place.path() / value : fs::path(value);

  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::SuiteOptions options{{}, {}, as_a_user()};
  options.tmpdir = value;
  if (row.relative) options.working_dir = place.path().string();
  whole_suite::run_suite(run, options);
  const std::string output = run.result.out + run.result.err;
  EXPECT_EQ(run.result.exit_code, 2) << output;
  const std::string message = "handoff_integration: cannot create a temporary directory in " +
                              absolute.string() + " (TMPDIR=" + value + "): ";
  EXPECT_NE(run.result.err.find(message), std::string::npos) << output;
  EXPECT_EQ(occurrences(output, "TMPDIR="), 1u) << output;
  EXPECT_NE(run.result.err.find("; no scenario was run\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("[ RUN      ]"), std::string::npos) << output;
  whole_suite::expect_nothing_left_behind(run);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableTmpdir, testing::ValuesIn(kUnusableRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
