// Runs of the suite executable as a child process, for the tests of the
// suite as a whole: each run gets a private temporary directory and a marker
// variable that every process it starts inherits, so that a test can tell
// what the run left behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/temp_dir.h"

namespace whole_suite {

// The variable that carries a run's marker: not one of the tool's own
// (VESK_*, KIV_*), which the suite leaves out of its tools' environments.
inline constexpr char kMarkerVariable[] = "HANDOFF_SUITE_CHILD_MARKER";

struct SuiteRun {
  platform::TempDir tmpdir;  // the run's TMPDIR
  std::string marker;
  platform::ProcessResult result;
};

struct SuiteOptions {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  // A program (and its arguments) that runs the suite: it gets the suite's
  // path and arguments after its own.
  std::vector<std::string> launcher;
  // The scenario executable; empty for the twenty's (handoff_integration).
  std::string executable = {};
  // The suite's TMPDIR when not the run's own directory, and its working
  // directory when not this process's.
  std::optional<std::string> tmpdir = {};
  std::string working_dir = {};
};

// A fresh private TMPDIR and marker; throws when the directory cannot be made.
SuiteRun prepare_run();

// Runs the suite to its end (at most two minutes) and fills in the result;
// throws when it cannot be started.
void run_suite(SuiteRun& run, const SuiteOptions& options);

// How many scenarios `executable` (empty: the twenty's) lists with
// --gtest_list_tests: its test-name lines.
std::size_t listed_scenarios(const std::string& executable = {});

// Of the twenty's scenarios, those that skip unless ignored ones are asked
// for: the negative control.
inline constexpr std::size_t kIgnoredScenarios = 1;

// GoogleTest's summary line for `count` passed tests.
std::string passed_line(std::size_t count);

// Processes whose environment holds MARKER_VARIABLE=marker.
std::vector<pid_t> processes_with_marker(const std::string& marker);

// The command line of `pid`, its words separated by spaces.
std::string command_line(pid_t pid);

// Whether the environment of `pid` holds `entry` ("NAME=value") exactly.
bool environment_has(pid_t pid, const std::string& entry);

// Fails the current test if the run left files in its TMPDIR or a process
// carrying its marker (allowing a moment for killed processes to go).
void expect_nothing_left_behind(const SuiteRun& run);

}  // namespace whole_suite
