// The tool a run names with --tool. One that cannot be run ends the run
// before its first scenario, with one line and status 2; one of another
// name than the tool's is checked through a copy of that name, which the
// run removes as it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "whole_suite/suite_child.h"

namespace {

namespace fs = std::filesystem;

// Where a row's files live: outside the run's TMPDIR, which must be empty
// after the run.
struct ToolFiles {
  platform::TempDir dir;

  ToolFiles() {
    std::error_code error;
    dir = platform::TempDir::create(error);
    if (error) throw fs::filesystem_error("tool files", error);
  }
  fs::path path(const char* name) const { return dir.path() / name; }
};

struct RefusalRow {
  const char* name;
  // The arguments that name the tool, from the files made in `files`.
  std::vector<std::string> (*arguments)(const ToolFiles& files);
  // The line's text after "<set>: ", with <dir> for the files' directory.
  const char* problem;
};

void PrintTo(const RefusalRow& row, std::ostream* out) {
  *out << row.name;
}

// An executable file `name` in `files` holding `bytes`, named with --tool.
std::vector<std::string> tool_file(const ToolFiles& files, const char* name,
                                   const std::string& bytes) {
  std::ofstream(files.path(name), std::ios::binary) << bytes;
  ::chmod(files.path(name).c_str(), 0755);
  return {"--tool=" + files.path(name).string()};
}

// The start of a PE image: "MZ", at 0x3C the offset of "PE\0\0" and the
// machine type (x86-64).
std::string pe_image() {
  std::string bytes(0x100, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x80;
  bytes.replace(0x80, 6, std::string("PE\0\0\x64\x86", 6));
  return bytes;
}

// An ELF executable header for machine `machine` (little-endian, 64-bit);
// 40 is 32-bit ARM.
std::string elf_image(unsigned char machine) {
  std::string bytes(64, '\0');
  bytes.replace(0, 6,
                "\x7f"
                "ELF\x02\x01");
  bytes[16] = 2;  // ET_EXEC
  bytes[18] = static_cast<char>(machine);
  return bytes;
}

const RefusalRow kRefusals[] = {
    {"Missing",
     [](const ToolFiles& files) {
       return std::vector<std::string>{"--tool=" + files.path("vesk").string()};
     },
     "--tool <dir>/vesk: no such file"},
    {"ADirectory",
     [](const ToolFiles& files) {
       fs::create_directory(files.path("vesk"));
       return std::vector<std::string>{"--tool", files.path("vesk").string()};
     },
     "--tool <dir>/vesk: not a regular file"},
    {"NotExecutable",
     [](const ToolFiles& files) {
       fs::copy_file(TOOL_EXE, files.path("vesk-1.12"));
       ::chmod(files.path("vesk-1.12").c_str(), 0644);
       return std::vector<std::string>{"--tool=" + files.path("vesk-1.12").string()};
     },
     "--tool <dir>/vesk-1.12: not executable"},
    {"WithoutAPath", [](const ToolFiles&) { return std::vector<std::string>{"--tool"}; },
     "--tool needs the path of a tool executable"},
    {"AnEmptyPath", [](const ToolFiles&) { return std::vector<std::string>{"--tool="}; },
     "--tool needs the path of a tool executable"},
    // Files that cannot be started here: each would fail every scenario
    // that starts it, while the in-process scenarios passed.
    {"AWindowsExecutable",
     [](const ToolFiles& files) { return tool_file(files, "vesk.exe", pe_image()); },
     "--tool <dir>/vesk.exe: a Windows executable (PE), not one of this platform"},
    {"AnElfOfAnotherMachine",
     [](const ToolFiles& files) { return tool_file(files, "vesk", elf_image(40)); },
     "--tool <dir>/vesk: an ELF executable for machine 40, not x86-64"},
    {"ATextFile", [](const ToolFiles& files) { return tool_file(files, "vesk", "vesk 1.12\n"); },
     "--tool <dir>/vesk: a text file without a #! line"},
    {"AnEmptyFile", [](const ToolFiles& files) { return tool_file(files, "vesk", ""); },
     "--tool <dir>/vesk: an empty file"},
    {"AScriptWithoutItsInterpreter",
     [](const ToolFiles& files) { return tool_file(files, "vesk", "#!/no/such/sh\n"); },
     "--tool <dir>/vesk: a script whose interpreter /no/such/sh cannot be started"},
    // The newer build, refused as the tool is, also after a tool that was
    // staged (which goes with the refused run).
    {"CopyMissing",
     [](const ToolFiles& files) {
       return std::vector<std::string>{"--copy=" + files.path("vesk").string()};
     },
     "--copy <dir>/vesk: no such file"},
    {"CopyADirectoryAfterAStagedTool",
     [](const ToolFiles& files) {
       fs::copy_file(TOOL_EXE, files.path("vesk-1.11"));
       fs::create_directory(files.path("vesk"));
       return std::vector<std::string>{"--tool=" + files.path("vesk-1.11").string(), "--copy",
                                       files.path("vesk").string()};
     },
     "--copy <dir>/vesk: not a regular file"},
    {"CopyNotExecutable",
     [](const ToolFiles& files) {
       fs::copy_file(TOOL_EXE, files.path("vesk-1.12"));
       ::chmod(files.path("vesk-1.12").c_str(), 0644);
       return std::vector<std::string>{"--copy=" + files.path("vesk-1.12").string()};
     },
     "--copy <dir>/vesk-1.12: not executable"},
    {"CopyWithoutAPath", [](const ToolFiles&) { return std::vector<std::string>{"--copy"}; },
     "--copy needs the path of a tool executable"},
    {"CopyAWindowsExecutable",
     [](const ToolFiles& files) {
       auto arguments = tool_file(files, "vesk.exe", pe_image());
       arguments[0].replace(0, 6, "--copy");
       return arguments;
     },
     "--copy <dir>/vesk.exe: a Windows executable (PE), not one of this platform"},
    // Arguments that would otherwise check the default tool, or nothing,
    // and pass.
    {"AStrayWord", [](const ToolFiles&) { return std::vector<std::string>{"/x/vesk"}; },
     "unexpected argument /x/vesk (to check a tool at a path, name it with --tool=/x/vesk)"},
    {"AMisspeltOption", [](const ToolFiles&) { return std::vector<std::string>{"--tol=/x/vesk"}; },
     "unknown option --tol=/x/vesk (--help lists the options)"},
    {"AMisspeltGoogleTestFlag",
     [](const ToolFiles&) { return std::vector<std::string>{"--gtest_filtr=trampoline_*"}; },
     "unknown option --gtest_filtr=trampoline_* (--help lists the options)"},
    {"AFilterThatSelectsNothing",
     [](const ToolFiles&) { return std::vector<std::string>{"--gtest_filter=no_such_scenario"}; },
     "--gtest_filter=no_such_scenario selects no scenario (--allow-empty lets that pass)"},
};

struct SetRow {
  const char* name;
  std::string executable;  // empty: the twenty's
};

void PrintTo(const SetRow& row, std::ostream* out) {
  *out << row.name;
}

const SetRow kSets[] = {{"handoff_integration", ""}, {"handoff_extended", EXTENDED_EXE}};

class RefusedRun : public testing::TestWithParam<std::tuple<RefusalRow, SetRow>> {};

TEST_P(RefusedRun, EndsTheRunBeforeItsFirstScenarioWithOneLine) {
  const auto& [row, set] = GetParam();
  const ToolFiles files;
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(run, {row.arguments(files), {}, {}, set.executable});
  std::string line = std::string(set.name) + ": " + row.problem + "; no scenario was run\n";
  if (const auto at = line.find("<dir>"); at != std::string::npos)
    line.replace(at, 5, files.dir.path().string());
  EXPECT_EQ(run.result.exit_code, 2);
  EXPECT_EQ(run.result.err, line);
  EXPECT_EQ(run.result.out.find("[ RUN"), std::string::npos) << run.result.out;
  whole_suite::expect_nothing_left_behind(run);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRun,
                         testing::Combine(testing::ValuesIn(kRefusals), testing::ValuesIn(kSets)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// The scenario that needs the tool's own name in the tool's folder passes
// for a copy named otherwise, the report names the file the run was given,
// and the copy made for the run is gone after it.
TEST(NamedTool, RunsAsACopyNamedLikeTheToolAndNamedInTheReport) {
  const ToolFiles files;
  const fs::path named = files.path("vesk-1.12");
  fs::copy_file(TOOL_EXE, named);
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  const fs::path junit = files.path("report.xml");
  whole_suite::run_suite(run,
                         {{"--tool=" + named.string(),
                           "--gtest_filter=handoff_none_when_installpath_points_to_same_binary",
                           "--gtest_output=xml:" + junit.string()},
                          {},
                          {}});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
  EXPECT_NE(run.result.out.find("[ TOOL     ] " + named.string() + "\n"), std::string::npos)
      << run.result.out;
  std::ifstream in(junit);
  const std::string report{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(report.find("tool=\"" + named.string() + "\""), std::string::npos) << report;
  whole_suite::expect_nothing_left_behind(run);
}

// A relative path names a file from the working directory; the report names
// it as an absolute path.
TEST(NamedTool, ARelativePathIsTakenFromTheWorkingDirectory) {
  const ToolFiles files;
  fs::copy_file(TOOL_EXE, files.path("vesk-1.12"));
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::SuiteOptions options{
      {"--tool=./vesk-1.12", "--gtest_filter=handoff_none_when_installpath_points_to_same_binary"},
      {},
      {}};
  options.working_dir = files.dir.path().string();
  whole_suite::run_suite(run, options);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
  EXPECT_NE(run.result.out.find("[ TOOL     ] " + files.path("vesk-1.12").string() + "\n"),
            std::string::npos)
      << run.result.out;
  whole_suite::expect_nothing_left_behind(run);
}

// --help lists the suite's own options after GoogleTest's, with the tool a
// run checks when it names none, and runs nothing.
TEST(Help, ListsTheSuitesOptionsAfterGoogleTests) {
  for (const SetRow& set : kSets) {
    whole_suite::SuiteRun run = whole_suite::prepare_run();
    whole_suite::run_suite(run, {{"--help"}, {}, {}, set.executable});
    const std::string& out = run.result.out;
    EXPECT_EQ(run.result.exit_code, 0) << set.name;
    const auto gtest = out.find("--gtest_filter=");
    const auto tool = out.find("  --tool=PATH\n");
    EXPECT_NE(gtest, std::string::npos) << out;
    EXPECT_NE(tool, std::string::npos) << out;
    EXPECT_LT(gtest, tool) << out;
    EXPECT_NE(out.find(std::string(TOOL_EXE) + ".\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  --keep-failed-dirs\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("[ RUN"), std::string::npos) << out;
  }
}

}  // namespace

// An empty selection passes only when the caller says it may.
TEST(EmptySelection, PassesWithAllowEmpty) {
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(run, {{"--gtest_filter=no_such_scenario", "--allow-empty"}, {}, {}});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
  EXPECT_EQ(run.result.out.find("[ RUN"), std::string::npos) << run.result.out;
}
