// The check command as a whole: what it refuses before the first scenario
// (status 2, one line), what it reports of passing, failing, timed-out and
// unstarted scenarios, and that nothing it started outlives it (killed
// outright: tied_sets_test.cpp).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "whole_suite/suite_child.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Its side is `running`, so a pair check runs it for each build alone and again for each
// direction, which the test of a build gone mid-check relies on.
constexpr char kTwentyScenario[] = "handoff_none_when_installpath_points_to_same_binary";
// Fails under the fault pulse-on-stderr.
constexpr char kFaultedScenario[] = "under_wrapper_env_without_handoff_polls_normally";

// A row's files: tools and reports, outside the run's TMPDIR, which must be
// empty after the run.
struct Files {
  platform::TempDir dir;

  // Throws when the folder cannot be made, so a test stops there instead of going on with paths
  // under an empty one.
  Files() {
    std::error_code error;
    dir = platform::TempDir::create(error);
    if (error) throw fs::filesystem_error("check command files", error);
  }
  // Only forms the name and creates nothing, so a row can use it for a missing file, and for
  // `folder/r.xml` whose folder does not exist yet.
  std::string path(const char* name) const { return (dir.path() / name).string(); }
  // A tool that is a shell script.
  std::string script(const char* body) const {
    const std::string tool = path("vesk");
    // The temporary stream closes at the end of this statement. That matters, as Linux refuses to
    // execute a file that is still open for writing.
    std::ofstream(tool) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(tool, fs::perms::owner_all);
    return tool;
  }
};

// Gives an empty string for a file that cannot be opened, such as the /proc entry of a process
// that has just ended. Binary mode keeps carriage returns as they are, which the test of the
// report's line ends needs.
std::string read_all(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Row {
  const char* name;
  // A function rather than a list, because the paths are known only once the row's folder exists;
  // it also puts in place the files the row needs.
  std::vector<std::string> (*arguments)(const Files& files);
  int status;
  // Texts that stdout and stderr hold, "<dir>" standing for the files'
  // folder; an empty stderr text: stderr is empty.
  std::vector<std::string> out;
  std::string err;
  std::vector<std::pair<std::string, std::string>> env = {};
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

std::string with_dir(std::string text, const Files& files) {
  // Starts from the front again after each replacement, which ends because the folder's path does
  // not itself hold `<dir>`. The 5 is the length of that word: with the folder /tmp/x, `<dir>/a`
  // becomes `/tmp/x/a`.
  for (auto at = text.find("<dir>"); at != std::string::npos; at = text.find("<dir>"))
    text.replace(at, 5, files.dir.path().string());
  return text;
}

// Static storage lets the row lambdas use it without a capture; with one they would not convert to
// Row's plain function pointer.
const std::string kFilter = std::string("--gtest_filter=") + kTwentyScenario;

// A check of one scenario whose report goes to `report`.
std::vector<std::string> reporting_to(const std::string& report) {
  return {kFilter, "--junit=" + report, TOOL_EXE};
}

// A socket's file, left when its socket is closed.
std::string socket_file(const Files& files) {
  const std::string path = files.path("socket");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy writes no terminator. The address was zeroed and its last byte is left alone, so the path
  // ends in a NUL even when it fills the rest.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::system_error(errno, std::generic_category(), "a socket file");
  ::close(fd);
  return path;
}

// A character device like /dev/null of the row's own; /dev/null itself
// where no node can be made (as a user other than root).
std::string device_file(const Files& files) {
  const std::string path = files.path("null");
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 ? path : "/dev/null";
}

// A row's name becomes part of its test's name, so it must be unique and made of letters, digits
// and underscores. Refusals give the complete stderr text; rows that run scenarios pick out pieces
// of stdout.
const Row kRows[] = {
    {"UnknownOption",
     [](const Files&) {
       return std::vector<std::string>{"--tol=x", TOOL_EXE};
     },
     2,
     {},
     "vesk-handoff-check: unknown option --tol=x; see --help\n"},
    {"StrayWord",
     [](const Files&) {
       return std::vector<std::string>{TOOL_EXE, "again"};
     },
     2,
     {},
     "vesk-handoff-check: unexpected argument again after the tool " + std::string(TOOL_EXE) +
         "; see --help\n"},
    {"NoTool",
     [](const Files&) { return std::vector<std::string>{kFilter}; },
     2,
     {},
     "vesk-handoff-check: which tool? name its executable; see --help\n"},
    {"BadJobs",
     [](const Files&) {
       // 0 is the first value below the allowed range, and the message quotes the value without
       // its option.
       return std::vector<std::string>{"-j0", TOOL_EXE};
     },
     2,
     {},
     "vesk-handoff-check: -j/--jobs takes a number of scenarios at once, 1 or more, not '0'; "
     "see --help\n"},
    {"EmptySelection",
     [](const Files&) {
       // A filter that selects nothing is an error by default, because a mistyped name would
       // otherwise look like a check that passed.
       return std::vector<std::string>{"--gtest_filter=no_such_scenario", TOOL_EXE};
     },
     2,
     {},
     "vesk-handoff-check: no scenario matches --gtest_filter=no_such_scenario; nothing was "
     "run (--allow-empty lets that pass)\n"},
    {"EmptySelectionAllowed",
     [](const Files& files) {
       return std::vector<std::string>{"--gtest_filter=no_such_scenario", "--allow-empty",
                                       "--junit=" + files.path("r.xml"), TOOL_EXE};
     },
     0,
     {"PASSED: no scenario failed (0 passed, 0 skipped)\n"},
     ""},
    {"UnwritableReport",
     [](const Files& files) {
       // A regular file stands where the report's folder should be, so the path fails with `Not a
       // directory` for root as well, whom missing permissions would not stop.
       std::ofstream(files.path("file")) << "x";
       return std::vector<std::string>{kFilter, "--junit=" + files.path("file") + "/r.xml",
                                       TOOL_EXE};
     },
     2,
     {},
     "vesk-handoff-check: cannot write the report <dir>/file/r.xml: Not a directory\n"},
    // Where the report belongs stands what no report may replace: refused
    // before the first scenario, saying what it is.
    {"ReportAtAFifo",
     [](const Files& files) {
       ::mkfifo(files.path("fifo").c_str(), 0666);
       // A plain open of a FIFO for writing waits for a reader, and there is none, so the kind of
       // file has to be found out before it is opened.
       return reporting_to(files.path("fifo"));
     },
     2,
     {},
     "vesk-handoff-check: cannot write the report <dir>/fifo: it is a FIFO, not a regular "
     "file\n"},
    {"ReportAtASocket",
     [](const Files& files) { return reporting_to(socket_file(files)); },
     2,
     {},
     "vesk-handoff-check: cannot write the report <dir>/socket: it is a socket, not a regular "
     "file\n"},
    {"ReportAtADevice",
     [](const Files& files) { return reporting_to(device_file(files)); },
     2,
     {},
     "vesk-handoff-check: cannot write the report <dir>/null: it is a character device, not a "
     "regular file\n"},
    {"ReportAtADirectory",
     [](const Files& files) {
       fs::create_directory(files.path("folder"));
       return reporting_to(files.path("folder"));
     },
     2,
     {},
     "vesk-handoff-check: cannot write the report <dir>/folder: it is a directory, not a "
     "regular file\n"},
    {"ReportAtASymbolicLink",
     [](const Files& files) {
       // The link leads to an ordinary, existing report, so the refusal has to come from looking
       // at the link itself and not at what it points to.
       std::ofstream(files.path("earlier.xml")) << "<earlier/>";
       fs::create_symlink(files.path("earlier.xml"), files.path("r.xml"));
       return reporting_to(files.path("r.xml"));
     },
     2,
     {},
     "vesk-handoff-check: cannot write the report <dir>/r.xml: it is a symbolic link, not a "
     "regular file\n"},
    {"MissingTool",
     [](const Files& files) {
       return std::vector<std::string>{kFilter, files.path("vesk")};
     },
     2,
     {},
     "vesk-handoff-check: --tool <dir>/vesk: no such file; no scenario was run\n"},
    {"UnrunnableTool",
     [](const Files& files) {
       std::ofstream(files.path("vesk")) << "text";
       return std::vector<std::string>{kFilter, files.path("vesk")};
     },
     2,
     {},
     "vesk-handoff-check: --tool <dir>/vesk: not executable; no scenario was run\n"},
    {"Passing",
     [](const Files& files) {
       // One scenario by its bare name and one with its set in front, from different sets; that is
       // why the set's line counts 1 passed and the verdict 2. The report goes into `folder`,
       // which the row does not make, so the check command has to.
       return std::vector<std::string>{std::string("--gtest_filter=") + kTwentyScenario +
                                           ":handoff_extended.messages_survive_chain_root_relay",
                                       "--junit=" + files.path("folder/r.xml"), TOOL_EXE};
     },
     0,
     {"] passed      handoff_integration.handoff_none_when_installpath_points_to_same_binary  ",
      "handoff_integration: 1 passed, 0 failed, 0 timed out, 0 skipped, 0 not run\n",
      "JUnit report: <dir>/folder/r.xml\nvesk-handoff-check: PASSED: no scenario failed (2 "
      "passed, 0 skipped)\n"},
     ""},
    {"FailingBuild",
     [](const Files& files) {
       // The fault travels in two steps: the row's env gives the variable to the check command,
       // and `--pass-env` names it so that it reaches the tool.
       return std::vector<std::string>{std::string("--gtest_filter=") + kFaultedScenario,
                                       "--pass-env=VESK_REFERENCE_FAULT",
                                       "--junit=" + files.path("r.xml"), FAULT_TABLE_TOOL_EXE};
     },
     1,
     {"[1/1] failed      handoff_integration.under_wrapper_env_without_handoff_polls_normally",
      "Failed:\n  handoff_integration.under_wrapper_env_without_handoff_polls_normally: ",
      "vesk-handoff-check: FAILED: 1 of 1 scenarios failed\n"},
     "",
     {{"VESK_REFERENCE_FAULT", "pulse-on-stderr"}}},
    {"HangingTool",
     [](const Files& files) {
       // The script sleeps far beyond the limit of 1 s, and the test's last step then also shows
       // that the sleeping process was ended with its scenario.
       return std::vector<std::string>{kFilter, "--timeout=1", "--junit=" + files.path("r.xml"),
                                       files.script("sleep 100")};
     },
     1,
     {"[1/1] timed out   handoff_integration." + std::string(kTwentyScenario),
      ": timed out after 1 s\n"},
     ""},
    {"MaxFailures",
     [](const Files& files) {
       // The pattern matches five scenarios of this set. With one job the first result is in
       // before a second scenario starts, so exactly one failure is counted and the others stay
       // unrun.
       return std::vector<std::string>{"--gtest_filter=handoff_none_*", "--max-failures=1", "-j1",
                                       "--junit=" + files.path("r.xml"), files.script("exit 1")};
     },
     1,
     {"handoff_integration: 0 passed, 1 failed, 0 timed out, 0 skipped, ", " not run\n"},
     ""},
    {"List",
     [](const Files&) {
       return std::vector<std::string>{"--list", "--set=twenty"};
     },
     0,
     {"handoff_integration.trampoline_forwards_to_new_binary  # side: both\n",
      "handoff_integration.extract_from_valid_manifest  # side: one-build\n"},
     ""},
    // A single check's newer copy, refused as the tool is.
    {"MissingCopy",
     [](const Files& files) {
       return std::vector<std::string>{kFilter, "--copy=" + files.path("vesk"), TOOL_EXE};
     },
     2,
     {},
     "vesk-handoff-check: --copy <dir>/vesk: no such file; no scenario was run\n"},
    // A pair check's builds: the options that name them go together in one
    // way only, and each build is refused under the option that named it.
    {"FromWithoutTo",
     [](const Files&) {
       return std::vector<std::string>{"--from", TOOL_EXE};
     },
     2,
     {},
     "vesk-handoff-check: --from needs --to, the newer build to check the upgrade to; see "
     "--help\n"},
    {"ToAlone",
     [](const Files&) { return std::vector<std::string>{"--to=" + std::string(TOOL_EXE)}; },
     2,
     {},
     "vesk-handoff-check: --to needs --from, the older build the upgrade starts from; see "
     "--help\n"},
    {"MatrixOfOne",
     [](const Files&) {
       // `--matrix` takes the words that follow it up to the next option, so `--set=twenty` ends a
       // list of one build.
       return std::vector<std::string>{"--matrix", TOOL_EXE, "--set=twenty"};
     },
     2,
     {},
     "vesk-handoff-check: --matrix needs two builds or more, oldest first; see --help\n"},
    {"MatrixWithFrom",
     [](const Files& files) {
       // `b` is never created. The refusal is about the combination of options, so it comes before
       // the builds themselves are looked at.
       return std::vector<std::string>{"--matrix", TOOL_EXE, files.path("b"), "--from",
                                       TOOL_EXE,   "--to",   files.path("b")};
     },
     2,
     {},
     "vesk-handoff-check: --matrix and --from/--to both name the builds to check; use one of "
     "them; see --help\n"},
    {"ToolWithFrom",
     [](const Files& files) {
       return std::vector<std::string>{"--from", TOOL_EXE, "--to", files.path("b"), TOOL_EXE};
     },
     2,
     {},
     "vesk-handoff-check: --from and --to name the builds of a pair check; drop the tool " +
         std::string(TOOL_EXE) + "; see --help\n"},
    {"CopyWithMatrix",
     [](const Files& files) {
       return std::vector<std::string>{"--copy=" + files.path("c"), "--matrix", TOOL_EXE,
                                       files.path("b")};
     },
     2,
     {},
     "vesk-handoff-check: --copy is for a check of one tool; --matrix names the builds of a "
     "pair check; see --help\n"},
    {"BothWaysWithoutFrom",
     [](const Files&) {
       return std::vector<std::string>{"--both-ways", TOOL_EXE};
     },
     2,
     {},
     "vesk-handoff-check: --both-ways needs --from OLD --to NEW; see --help\n"},
    // One build named twice: as written, spelt otherwise, through a link
    // or a hard link.
    {"TheSameBuildTwice",
     [](const Files& files) {
       // None of these files exist, so the repeat has to be seen in the words as given; the
       // message therefore names one path.
       return std::vector<std::string>{"--matrix", files.path("a"), files.path("b"),
                                       files.path("a")};
     },
     2,
     {},
     "vesk-handoff-check: --matrix names <dir>/a twice; a pair check needs different builds; "
     "see --help\n"},
    {"TheSameBuildSpeltTwoWays",
     [](const Files& files) {
       // The spellings differ and no file is there to compare, so they can match only once `x/..`
       // is taken out of the path.
       return std::vector<std::string>{"--matrix", files.path("a"), files.path("b"),
                                       files.path("x/../a")};
     },
     2,
     {},
     "vesk-handoff-check: --matrix names one build twice: <dir>/a and <dir>/x/../a are the same "
     "file; a pair check needs different builds; see --help\n"},
    {"TheSameBuildThroughALink",
     [](const Files& files) {
       // Tidying the spelling does not help here; only following the link shows that both paths
       // lead to one file.
       fs::create_symlink(TOOL_EXE, files.path("vesk"));
       return std::vector<std::string>{kFilter,  "--junit=" + files.path("r.xml"),
                                       "--from", TOOL_EXE,
                                       "--to",   files.path("vesk")};
     },
     2,
     {},
     "vesk-handoff-check: --from and --to name one build twice: " + std::string(TOOL_EXE) +
         " and <dir>/vesk are the same file; a pair check needs different builds; see --help\n"},
    {"TheSameBuildThroughAHardLink",
     [](const Files& files) {
       fs::create_directories(files.path("old"));
       fs::create_directories(files.path("new"));
       // A copy of the tool has the same contents but is another file, so it counts as a different
       // build, and the message names the two hard links only. The link is made beside the copy
       // because hard links cannot cross file systems.
       fs::copy_file(TOOL_EXE, files.path("old/vesk"));
       fs::create_hard_link(files.path("old/vesk"), files.path("new/vesk"));
       return std::vector<std::string>{
           kFilter,  "--junit=" + files.path("r.xml"), "--matrix",
           TOOL_EXE, files.path("old/vesk"),           files.path("new/vesk")};
     },
     2,
     {},
     "vesk-handoff-check: --matrix names one build twice: <dir>/old/vesk and <dir>/new/vesk are "
     "the same file; a pair check needs different builds; see --help\n"},
    {"MissingNewerBuild",
     [](const Files& files) {
       return std::vector<std::string>{kFilter, "--from", TOOL_EXE, "--to", files.path("vesk")};
     },
     2,
     {},
     "vesk-handoff-check: --to <dir>/vesk: no such file; no scenario was run\n"},
    {"UnrunnableBuildOfAMatrix",
     [](const Files& files) {
       std::ofstream(files.path("vesk")) << "text";
       return std::vector<std::string>{kFilter, "--matrix", TOOL_EXE, files.path("vesk")};
     },
     2,
     {},
     "vesk-handoff-check: --matrix <dir>/vesk: not executable; no scenario was run\n"},
    {"Version",
     [](const Files&) { return std::vector<std::string>{"--version"}; },
     0,
     {"vesk-handoff-check (vesk handoff kit ",
      ")\nhandoff_integration: 20 scenarios\n"
      "handoff_extended: "},
     ""},
    {"Help",
     [](const Files&) { return std::vector<std::string>{"--help"}; },
     0,
     {"  -j N, --jobs=N", "--timeout=SECONDS", "--pass-env=NAME"},
     ""},
};

class CheckCommand : public testing::TestWithParam<Row> {};

TEST_P(CheckCommand, ExitsWithItsStatusAndSaysWhy) {
  const Row& row = GetParam();
  const Files files;
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(run, {row.arguments(files), row.env, {}, CHECK_COMMAND_EXE});
  const std::string& out = run.result.out;
  EXPECT_EQ(run.result.exit_code, row.status) << out << run.result.err;
  // Each text is looked for from the start of stdout, so a row says what appears and not in which
  // order.
  for (const std::string& text : row.out)
    EXPECT_NE(out.find(with_dir(text, files)), std::string::npos) << text << " in\n" << out;
  // Refusals and rows that give a text are compared with the whole of stderr, not searched in it,
  // so an extra line fails them.
  if (row.status == 2 || !row.err.empty()) {
    EXPECT_EQ(run.result.err, with_dir(row.err, files));
  }
  if (row.status == 2) {
    EXPECT_EQ(out, "");
  }
  whole_suite::expect_nothing_left_behind(run);
}

INSTANTIATE_TEST_SUITE_P(Rows, CheckCommand, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The report: LF line ends, the mode of a file the user makes, a test case
// per scenario in table order whatever order they ended in.
TEST(CheckCommandReport, IsAnOrdinaryFileInTableOrder) {
  const Files files;
  const std::string report = files.path("r.xml");
  // The mask is inherited by the check command: a file asked for with 0666 comes out as 0666 &
  // ~027 = 0640, the mode expected below. It belongs to the whole process, so it is put back right
  // after the run.
  const mode_t mask = ::umask(027);
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(run, {{"--gtest_filter=trampoline_*:handoff_none_*", "--junit=" + report,
                                "--set=twenty", TOOL_EXE},
                               {},
                               {},
                               CHECK_COMMAND_EXE});
  ::umask(mask);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
  struct stat info {};
  ASSERT_EQ(::stat(report.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640);
  const std::string xml = read_all(report);
  EXPECT_EQ(xml.find('\r'), std::string::npos);
  whole_suite::SuiteRun listing = whole_suite::prepare_run();
  whole_suite::run_suite(listing,
                         {{"--list", "--set=twenty", "--gtest_filter=trampoline_*:handoff_none_*"},
                          {},
                          {},
                          CHECK_COMMAND_EXE});
  std::size_t at = 0;
  std::size_t count = 0;
  // A line such as `handoff_integration.NAME  # side: both` is cut at its first space and after
  // its dot, leaving NAME. Each search starts where the last match began, so a test case that
  // stands earlier than its turn is not found. Every listed line has to end with a line end, as
  // `end + 1` is the next start.
  for (std::size_t line = 0; line < listing.result.out.size();) {
    const std::size_t end = listing.result.out.find('\n', line);
    const std::string name =
        listing.result.out.substr(line, listing.result.out.find(' ', line) - line);
    const std::string testcase = "<testcase name=\"" + name.substr(name.find('.') + 1) + "\"";
    at = xml.find(testcase, at);
    ASSERT_NE(at, std::string::npos) << testcase << " in order in\n" << xml;
    ++count;
    line = end + 1;
  }
  // An empty listing would pass the loop without a comparison.
  EXPECT_GT(count, 2U);
  whole_suite::expect_nothing_left_behind(run);
}

// A check that ends without writing its report, interrupted here, leaves
// no report where an earlier check wrote one: a CI system reading it would
// take the earlier verdict for this check's.
TEST(CheckCommandReport, AnInterruptedCheckLeavesNoEarlierReport) {
  const Files files;
  const std::string report = files.path("r.xml");
  whole_suite::SuiteRun passing = whole_suite::prepare_run();
  whole_suite::run_suite(passing,
                         {{kFilter, "--junit=" + report, TOOL_EXE}, {}, {}, CHECK_COMMAND_EXE});
  ASSERT_EQ(passing.result.exit_code, 0) << passing.result.out << passing.result.err;
  // Without this the missing file at the end would prove nothing.
  ASSERT_TRUE(fs::exists(report));

  // Sleeps so that the scenario is still running when the signal is sent.
  const std::string tool = files.script("sleep 100");
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  platform::RunningProcess check;
  // Started without waiting, because the test has to signal the process while it runs. The
  // temporary folder and the marker are therefore set by hand, and the marker is how the processes
  // it starts are found.
  ASSERT_FALSE(platform::start_process(
      {CHECK_COMMAND_EXE,
       {kFilter, "--junit=" + report, tool},
       {{"TMPDIR", run.tmpdir.path().string()}, {whole_suite::kMarkerVariable, run.marker}},
       std::chrono::minutes(2)},
      check));
  // Interrupted once its scenario runs the tool.
  bool running = false;
  for (auto until = Clock::now() + std::chrono::seconds(30); !running && Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (pid_t pid : whole_suite::processes_with_marker(run.marker)) {
      // The words in cmdline are separated by NUL bytes. The check command has the tool's path
      // among its own arguments too, so the line must also start with /bin/sh, as the script's
      // does when the kernel runs it through its first line.
      const std::string line = read_all("/proc/" + std::to_string(pid) + "/cmdline");
      running = running || (line.starts_with("/bin/sh") && line.find(tool) != std::string::npos);
    }
  }
  // Sent even if the tool was never seen, so that finish returns and the assertion after it can
  // show the output.
  ASSERT_EQ(::kill(static_cast<pid_t>(check.id()), SIGTERM), 0);
  platform::ProcessResult result;
  ASSERT_FALSE(check.finish(result));
  ASSERT_TRUE(running) << "the scenario never ran the tool:\n" << result.out << result.err;
  // 143 is 128 plus 15, the number of SIGTERM.
  EXPECT_EQ(result.exit_code, 143) << result.out << result.err;
  EXPECT_NE(result.err.find("vesk-handoff-check: interrupted by SIGTERM; no report was written\n"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(report)) << "the earlier report is still there";
  whole_suite::expect_nothing_left_behind(run);
}

// Takes the slash away too, so with the folder /tmp/x, `/tmp/x/a/vesk` becomes `a/vesk` and the
// expected texts are free of the folder's name.
std::string without_dir(std::string text, const Files& files) {
  const std::string dir = files.dir.path().string() + "/";
  for (auto at = text.find(dir); at != std::string::npos; at = text.find(dir))
    text.erase(at, dir.size());
  return text;
}

// A pair check of the reference tool and a copy of it, both ways: each
// build alone with every selected scenario, each direction with those whose
// checks concern a copy or the running build; a test suite per set and per
// build or direction, in that order, named by the builds as given.
TEST(PairCheck, TheReferenceToolPairedWithItselfPassesWithASuitePerBuildAndDirection) {
  const Files files;
  fs::create_directories(files.dir.path() / "a");
  fs::create_directories(files.dir.path() / "b");
  // Two separate copies, since a pair check refuses one file named twice, by link or otherwise;
  // equal contents are allowed.
  fs::copy_file(TOOL_EXE, files.path("a/vesk"));
  fs::copy_file(TOOL_EXE, files.path("b/vesk"));
  const std::string report = files.path("r.xml");
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(
      run, {{"--gtest_filter=trampoline_forwards_to_new_binary:handoff_none_when_manifest_missing_"
             "passes_through:handoff_extended.messages_survive_chain_root_relay",
             "--from", files.path("a/vesk"), "--to", files.path("b/vesk"), "--both-ways",
             "--junit=" + report},
            {},
            {},
            CHECK_COMMAND_EXE});
  const std::string out = without_dir(run.result.out, files);
  EXPECT_EQ(run.result.exit_code, 0) << out << run.result.err;
  EXPECT_NE(out.find("handoff_integration [a/vesk -> b/vesk]: 1 passed, 0 failed"),
            std::string::npos)
      << out;
  // Three scenarios for each of the two builds make 6. The one for a missing manifest has the side
  // `one_build` and is left out of the directions, so these add 2 each: 6 + 4 = 10.
  EXPECT_NE(out.find("vesk-handoff-check: PASSED: no scenario failed (10 passed, 0 skipped)"),
            std::string::npos)
      << out;
  const std::string xml = without_dir(read_all(report), files);
  const std::vector<std::string> suites = {
      "<testsuite name=\"handoff_integration [a/vesk]\" tests=\"2\"",
      "<testsuite name=\"handoff_extended [a/vesk]\" tests=\"1\"",
      "<testsuite name=\"handoff_integration [b/vesk]\" tests=\"2\"",
      "<testsuite name=\"handoff_extended [b/vesk]\" tests=\"1\"",
      "<testsuite name=\"handoff_integration [a/vesk -&gt; b/vesk]\" tests=\"1\"",
      "classname=\"handoff_integration [a/vesk -&gt; b/vesk]\"",
      "<testsuite name=\"handoff_extended [a/vesk -&gt; b/vesk]\" tests=\"1\"",
      "<testsuite name=\"handoff_integration [b/vesk -&gt; a/vesk]\" tests=\"1\"",
      "<testsuite name=\"handoff_extended [b/vesk -&gt; a/vesk]\" tests=\"1\"",
  };
  std::size_t at = 0;
  for (const std::string& piece : suites) {
    // Each search starts behind the last match, which turns the list into a check of the order.
    // The arrow in a suite's name appears with its `>` escaped for XML.
    const std::size_t found = xml.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "'" << piece << "' after " << at << " in\n" << xml;
    at = found + piece.size();
  }
  whole_suite::expect_nothing_left_behind(run);
}

// A newer build that fails alone fails every direction it is part of, and
// the verdict names each build and pair that failed, the one that passed
// not.
TEST(PairCheck, TheVerdictNamesTheBuildsAndPairsThatFailed) {
  const Files files;
  // Fails whatever it is asked, so each run that involves it fails, as the running build or as the
  // newer copy.
  const std::string failing = files.script("echo broken >&2; exit 3");
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(
      run, {{"--gtest_filter=trampoline_forwards_to_new_binary", "--from", TOOL_EXE, "--to",
             failing, "--both-ways", "--junit=" + files.path("r.xml")},
            {},
            {},
            CHECK_COMMAND_EXE});
  EXPECT_EQ(run.result.exit_code, 1) << run.result.out << run.result.err;
  const std::string tool(TOOL_EXE);
  // The side `both` puts the scenario into both directions: two builds and two directions make
  // four runs, and the tool alone is the one that passes.
  EXPECT_NE(run.result.out.find(
                "vesk-handoff-check: FAILED: 3 of 4 scenarios failed; failing: " + failing + ", " +
                tool + " -> " + failing + ", " + failing + " -> " + tool + "\n"),
            std::string::npos)
      << run.result.out;
  whole_suite::expect_nothing_left_behind(run);
}

// A build that is gone by the time its scenario starts (here it removes
// itself when it first runs): the set refuses it, and the failure says
// why in the set's own words, not only its status.
TEST(PairCheck, ABuildGoneMidCheckFailsWithTheSetsReason) {
  const Files files;
  fs::create_directories(files.dir.path() / "new");
  const std::string build = files.path("new/vesk");
  // `$0` is the script's own path, so the first run removes the file and fails. Written out here
  // because Files::script has a fixed name in the top folder.
  std::ofstream(build) << "#!/bin/sh\nrm -f \"$0\"\nexit 1\n";
  fs::permissions(build, fs::perms::owner_all);
  const std::string report = files.path("r.xml");
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  // One job keeps the table's order: the scenario without a manifest runs the build and uses it
  // up, and the second finds it gone, alone and as the newer copy.
  whole_suite::run_suite(run,
                         {{"-j1", "--set=twenty",
                           "--gtest_filter=handoff_none_when_manifest_missing_passes_through:" +
                               std::string(kTwentyScenario),
                           "--from", TOOL_EXE, "--to", build, "--junit=" + report},
                          {},
                          {},
                          CHECK_COMMAND_EXE});
  EXPECT_EQ(run.result.exit_code, 1) << run.result.out << run.result.err;
  const std::string tool(TOOL_EXE);
  // The same missing file is named by the role it had in the run, `--tool` as the running build
  // and `--copy` as the newer one.
  for (const std::string& line :
       {"  handoff_integration [" + build + "]." + kTwentyScenario +
            ": ended with status 2: handoff_integration: --tool " + build +
            ": no such file; no scenario was run\n",
        "  handoff_integration [" + tool + " -> " + build + "]." + kTwentyScenario +
            ": ended with status 2: handoff_integration: --copy " + build +
            ": no such file; no scenario was run\n"}) {
    EXPECT_NE(run.result.out.find(line), std::string::npos) << line << "in\n" << run.result.out;
  }
  EXPECT_NE(read_all(report).find("ended with status 2: handoff_integration: --tool " + build +
                                  ": no such file; no scenario was run"),
            std::string::npos)
      << read_all(report);
  whole_suite::expect_nothing_left_behind(run);
}

// A copy of the check command beside sets of a test's own: shell scripts
// that list one scenario, `noisy`, take any tool, and run the scenario as
// `body` says (its report's path in $report).
struct OwnSets {
  // Declared before `check`, whose initial value is a path in it; members are initialised in this
  // order.
  Files files;
  std::string check = files.path("vesk-handoff-check");

  explicit OwnSets(const std::string& body) {
    // The command takes the sets that stand beside its own executable, so it is copied and the
    // scripts get the sets' names.
    fs::copy_file(CHECK_COMMAND_EXE, check);
    for (const char* set : {"handoff_integration", "handoff_extended"}) {
      const std::string path = files.path(set);
      std::ofstream(path) << "#!/bin/sh\n"
                             "for arg; do\n"
                             "  case $arg in\n"
                             "    --gtest_list_tests) printf '%s.\\n  noisy  # side: one-build\\n' "
                             "\"${0##*/}\"; exit 0 ;;\n"
                             "    --gtest_filter=-\\*) exit 0 ;;\n"
                             "    --gtest_output=xml:*) report=${arg#--gtest_output=xml:} ;;\n"
                             "  esac\n"
                             "done\n"
                          << body << "\n";
      fs::permissions(path, fs::perms::owner_all);
    }
  }

  platform::ProcessResult run(const whole_suite::SuiteRun& run) const {
    platform::ProcessResult result;
    const platform::ProcessOptions options{
        check,
        {"--set=twenty", "--junit=" + files.path("r.xml"), TOOL_EXE},
        {{"TMPDIR", run.tmpdir.path().string()}, {whole_suite::kMarkerVariable, run.marker}},
        std::chrono::minutes(2)};
    if (auto error = platform::run_process(options, result))
      throw std::system_error(error, "running the check command");
    return result;
  }
};

// A set that writes megabytes: the check command keeps and shows the first
// mebibyte of each stream and says what it left out, so that 32 such runs
// at once cannot take its memory.
TEST(CheckCommandOutput, KeepsAMebibyteOfEachStreamOfARunAndSaysSo) {
  // Both streams go well past 1048576 bytes, with a letter of their own each. The doubled
  // backslashes leave `\0` for tr, which turns the zero bytes into that letter.
  const OwnSets sets(
      "head -c 3000000 /dev/zero | tr '\\0' o; head -c 3000000 /dev/zero | tr '\\0' e >&2; "
      "exit 1");
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  const platform::ProcessResult result = sets.run(run);
  EXPECT_EQ(result.exit_code, 1) << result.err.substr(0, 2000);
  for (const auto& [stream, text] : {std::pair{"stdout", result.out}, {"stderr", result.err}}) {
    SCOPED_TRACE(stream);
    // The kept 1048576 bytes leave about 51000 for the command's own lines.
    EXPECT_LT(text.size(), std::size_t{1100000});
    const std::string note =
        "vesk-handoff-check: handoff_integration.noisy wrote 3000000 bytes to " +
        std::string(stream) + "; the first 1048576 are shown\n";
    EXPECT_NE(text.find(note), std::string::npos)
        << text.substr(text.size() - std::min<std::size_t>(text.size(), 300));
  }
  whole_suite::expect_nothing_left_behind(run);
}

// A report beyond the mebibyte the check command reads of one fails its
// scenario, saying so, rather than be read whole.
TEST(CheckCommandOutput, ReadsAMebibyteOfAScenarioReportAtMost) {
  // Exits with 0, so the failure has to come from the report, 2000000 bytes against the 1048576
  // that are read.
  const OwnSets sets("head -c 2000000 /dev/zero | tr '\\0' r > \"$report\"; exit 0");
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  const platform::ProcessResult result = sets.run(run);
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_NE(result.out.find("  handoff_integration.noisy: its report is over the 1048576 bytes "
                            "the check command reads of one\n"),
            std::string::npos)
      << result.out;
  whole_suite::expect_nothing_left_behind(run);
}

}  // namespace
