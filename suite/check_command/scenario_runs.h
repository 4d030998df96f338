// Runs selected scenarios, each as a process of its own of its set's
// executable, several at once, with a time limit per scenario, a bound on
// failures, and stop requests passed on.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check_command/outcome.h"
#include "platform/stop_signals.h"

namespace check_command {

// The most the command keeps of each stream of a set's run: a set writes
// some kilobytes of a scenario, and 32 runs at once must not take the
// command's memory. What a failed run wrote beyond it is counted, and the
// cut said where the run's output is shown.
inline constexpr std::size_t kKeptRunStreamBytes = std::size_t{1} << 20;

// One test suite of the report: a set's scenarios against one build, or
// against a pair of builds (the running one and the newer copy).
struct SuiteRun {
  std::filesystem::path executable;  // the set's
  std::string_view set;              // GoogleTest's suite name: handoff_integration, ...
  std::string name;                  // the report's: the set's, or "SET [A -> B]"
  std::string tool;                  // --tool
  std::optional<std::string> copy;   // --copy; none: the tool itself
};

struct RunPlan {
  std::vector<SuiteRun> suites;  // by Scenario::set
  // POSIX: this command's executable, which runs each set tied to it
  // (check_command/tied_set.h); empty: sets run as they are.
  std::filesystem::path tie;
  std::vector<std::string> passed_on;
  unsigned jobs = 1;
  std::optional<std::chrono::seconds> timeout;
  std::optional<unsigned> max_failures;
  // Under a tie: where each tie makes its run's hand-over folder (the
  // temporary directory). Otherwise a folder of the command's own, where
  // each run writes its report (SET-N-NAME.xml). Each report is removed
  // once read.
  std::filesystem::path reports_dir;
};

// The outcome of each scenario, in the order given; a line on stdout as each
// ends, and what a failed, timed-out or interrupted one wrote after its line
// (its stdout on stdout, its stderr on stderr, each cut at
// kKeptRunStreamBytes). A request
// to stop is passed on to every running scenario once, they are waited for
// (bounded), and `stopped` is its signal.
std::vector<Outcome> run_scenarios(const RunPlan& plan, std::span<const Scenario> scenarios,
                                   platform::StopSignals& stop, std::optional<int>& stopped);

}  // namespace check_command
