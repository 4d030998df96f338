// The check command's sets run below its tie (vesk-handoff-check
// --run-tied): the tie passes one request to stop on however many it gets,
// hands a set's report over through a folder of its own and removes it
// once the report is taken or the command is gone, and a reader of its
// streams that went away does not end it. So the check command killed
// outright (SIGKILL) at a random moment leaves nothing behind: no process
// of its run and no folder under its TMPDIR, its own included.
//
// The kills' moments come from a seed that each case prints;
// KILLED_CHECK_SEED=N repeats a run and KILLED_CHECK_KILLS=N sets the
// number of kills a case makes (say 20 by hand; the test command makes a
// few).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "whole_suite/suite_child.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tie, with its program's arguments after it.
platform::ProcessOptions tied(std::vector<std::string> args) {
  args.insert(args.begin(), "--run-tied");
  return {CHECK_COMMAND_EXE, std::move(args), {}, std::chrono::minutes(1)};
}

bool appears(const fs::path& path, std::chrono::seconds within, bool gone = false) {
  for (const auto until = Clock::now() + within; Clock::now() < until;) {
    std::error_code error;
    if (fs::exists(path, error) != gone) return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return false;
}

// Its program counts the requests to stop it gets (it is ready once it
// has made `ready`, and counts for a second after the first).
TEST(Tie, PassesTheFirstRequestToStopOnAndNoMore) {
  std::error_code error;
  const platform::TempDir dir = platform::TempDir::create(error);
  ASSERT_FALSE(error);
  const std::string script =
      "n=0; trap 'n=$((n+1)); [ -n \"$first\" ] || first=1' TERM INT HUP; : > \"$0/ready\"; "
      "while [ -z \"$first\" ]; do sleep 0.05; done; sleep 1; echo $n > \"$0/count\"";
  platform::RunningProcess tie;
  ASSERT_FALSE(platform::start_process(tied({"/bin/sh", "-c", script, dir.path().string()}), tie));
  ASSERT_TRUE(appears(dir.path() / "ready", std::chrono::seconds(20)));
  // As a parent with several threads sends its parent-death signal, and
  // more.
  for (int signal : {SIGTERM, SIGTERM, SIGTERM, SIGINT, SIGHUP, SIGTERM}) {
    ASSERT_EQ(::kill(static_cast<pid_t>(tie.id()), signal), 0);
    std::this_thread::sleep_for(milliseconds(20));
  }
  platform::ProcessResult result;
  ASSERT_FALSE(tie.finish(result));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(read_all(dir.path() / "count"), "1\n");
}

// The program writes its report where its last argument says.
constexpr char kWritesAReport[] =
    "for last; do :; done; echo report > \"${last#--gtest_output=xml:}\"; exit 3";

// The report is handed over under its final name once the program has
// ended; the tie ends when it is taken, with the program's status, and
// leaves no folder.
TEST(Tie, HandsTheReportOverAndEndsOnceItIsTaken) {
  std::error_code error;
  const platform::TempDir dir = platform::TempDir::create(error);
  ASSERT_FALSE(error);
  for (const char* script : {kWritesAReport, "exit 0"}) {
    SCOPED_TRACE(script);
    const fs::path folder = dir.path() / "run";
    platform::RunningProcess tie;
    ASSERT_FALSE(platform::start_process(
        tied({"--hand-over=" + folder.string(), "/bin/sh", "-c", script, "sh"}), tie));
    ASSERT_TRUE(appears(folder / "report.xml", std::chrono::seconds(20)));
    // A report that was written is handed over whole; none, as an empty one.
    EXPECT_EQ(read_all(folder / "report.xml"), script == kWritesAReport ? "report\n" : "");
    EXPECT_FALSE(tie.wait_for_exit(Clock::now() + milliseconds(200))) << "ended before the take";
    fs::remove(folder / "report.xml");
    platform::ProcessResult result;
    ASSERT_FALSE(tie.finish(result));
    EXPECT_EQ(result.exit_code, script == kWritesAReport ? 3 : 0) << result.err;
    EXPECT_FALSE(fs::exists(folder));
  }
}

// The process that started the tie ends without taking the report: the
// tie removes it with its folder, and ends.
TEST(Tie, RemovesAReportThatItsStarterLeft) {
  std::error_code error;
  const platform::TempDir dir = platform::TempDir::create(error);
  ASSERT_FALSE(error);
  const fs::path folder = dir.path() / "run";
  platform::RunningProcess starter;
  ASSERT_FALSE(platform::start_process(
      {"/bin/sh",
       {"-c", "\"$@\" & exec sleep 100", "sh", CHECK_COMMAND_EXE, "--run-tied",
        "--hand-over=" + folder.string(), "/bin/sh", "-c", kWritesAReport, "sh"},
       {},
       std::chrono::minutes(1)},
      starter));
  ASSERT_TRUE(appears(folder / "report.xml", std::chrono::seconds(20)));
  ASSERT_FALSE(starter.kill());
  EXPECT_TRUE(appears(folder, std::chrono::seconds(10), true)) << folder << " is still there";
  platform::ProcessResult ignored;
  starter.finish(ignored);
}

// The tie's own line goes to a stderr whose reader went away: it says it
// and exits 2 all the same, rather than die of SIGPIPE before it cleaned
// up.
TEST(Tie, OutlivesAReaderThatWentAway) {
  std::error_code error;
  const platform::TempDir dir = platform::TempDir::create(error);
  ASSERT_FALSE(error);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // The folder exists already, so the tie cannot make it and says so.
  std::string hand_over = "--hand-over=" + dir.path().string();
  std::vector<char*> argv = {const_cast<char*>(CHECK_COMMAND_EXE), const_cast<char*>("--run-tied"),
                             hand_over.data(), const_cast<char*>("/bin/true"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, CHECK_COMMAND_EXE, &actions, &attributes, argv.data(), environ), 0);
  ::close(ends[1]);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
}

// How long the sets of a killed command may take to end their tools and
// remove their folders: a second or two, more on a busy machine with many
// sets cleaning up at once.
constexpr auto kCleanUpBound = std::chrono::seconds(40);

struct KillCase {
  const char* name;
  bool hanging_tool;  // a tool that never ends, so that every set waits on one
  unsigned jobs;
  unsigned kills;
  milliseconds latest;  // the kills fall between the start and this
};

void PrintTo(const KillCase& kill_case, std::ostream* out) {
  *out << kill_case.name;
}

const KillCase kKillCases[] = {
    // Scenarios end and start all the time, reports are handed over.
    {"ReferenceToolAt32Jobs", false, 32, 3, milliseconds(5000)},
    // Every set waits on a tool, with its homes made.
    {"HangingToolAt4Jobs", true, 4, 2, milliseconds(2500)},
};

using whole_suite::command_line;

unsigned from_environment(const char* name, unsigned otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? static_cast<unsigned>(std::stoul(value)) : otherwise;
}

// What a killed run left: its processes and every entry under its TMPDIR,
// one per line; empty when nothing.
std::string left_behind(const whole_suite::SuiteRun& run) {
  std::string left;
  for (pid_t pid : whole_suite::processes_with_marker(run.marker))
    left += "process " + std::to_string(pid) + ": " + command_line(pid) + "\n";
  std::error_code error;
  for (fs::recursive_directory_iterator entry(run.tmpdir.path(), error), end;
       !error && entry != end; entry.increment(error))
    left += "file " + entry->path().string() + "\n";
  return left;
}

// Ends what a failed kill left, so that the next kill starts clean.
void clear(const whole_suite::SuiteRun& run) {
  for (pid_t pid : whole_suite::processes_with_marker(run.marker))
    ::kill(pid, SIGKILL);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(run.tmpdir.path(), error))
    fs::remove_all(entry.path(), error);
}

class KilledCheckCommand : public testing::TestWithParam<KillCase> {};

TEST_P(KilledCheckCommand, LeavesNoProcessAndNoFolder) {
  const KillCase& kill_case = GetParam();
  const unsigned seed = from_environment("KILLED_CHECK_SEED", std::random_device()());
  const unsigned kills = from_environment("KILLED_CHECK_KILLS", kill_case.kills);
  std::cout << "seed " << seed << " (KILLED_CHECK_SEED=" << seed << " repeats the moments)\n";
  std::mt19937 moments(seed);
  std::uniform_int_distribution<milliseconds::rep> moment(0, kill_case.latest.count());
  std::error_code error;
  const platform::TempDir files = platform::TempDir::create(error);
  ASSERT_FALSE(error);
  std::string tool = TOOL_EXE;
  if (kill_case.hanging_tool) {
    tool = (files.path() / "vesk").string();
    std::ofstream(tool) << "#!/bin/sh\nsleep 100\n";
    fs::permissions(tool, fs::perms::owner_all);
  }
  unsigned leaving = 0;
  for (unsigned kill = 1; kill <= kills; ++kill) {
    whole_suite::SuiteRun run = whole_suite::prepare_run();
    const milliseconds at(moment(moments));
    // Started here rather than by run_suite, whose end would end whatever
    // the command left: that is for the command to see to.
    platform::RunningProcess check;
    ASSERT_FALSE(platform::start_process(
        {CHECK_COMMAND_EXE,
         {"-j", std::to_string(kill_case.jobs), "--junit=" + (files.path() / "r.xml").string(),
          tool},
         {{"TMPDIR", run.tmpdir.path().string()}, {whole_suite::kMarkerVariable, run.marker}},
         std::chrono::minutes(5)},
        check));
    const bool ended_first = check.wait_for_exit(Clock::now() + at);
    ASSERT_FALSE(check.kill());
    ASSERT_TRUE(check.wait_for_exit(Clock::now() + std::chrono::seconds(10)));
    std::string left = left_behind(run);
    for (const auto until = Clock::now() + kCleanUpBound; !left.empty() && Clock::now() < until;) {
      std::this_thread::sleep_for(milliseconds(100));
      left = left_behind(run);
    }
    // Reaped only now: finishing a run ends what it left.
    platform::ProcessResult result;
    EXPECT_FALSE(check.finish(result));
    std::cout << "kill " << kill << " of " << kills << " at " << at.count() << " ms"
              << (ended_first ? " (the check had ended)" : "") << ": "
              << (left.empty() ? "nothing left" : "left something") << "\n";
    if (!left.empty()) {
      ++leaving;
      ADD_FAILURE() << "kill " << kill << " at " << at.count() << " ms (seed " << seed << ") left, "
                    << kCleanUpBound.count() << " s later:\n"
                    << left;
      clear(run);
    }
  }
  std::cout << leaving << " of " << kills << " kills left something\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledCheckCommand, testing::ValuesIn(kKillCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
