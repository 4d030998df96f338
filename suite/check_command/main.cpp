// vesk-handoff-check: checks a build of the tool with the scenario sets
// beside it (the twenty and the extended set, under their installed names
// or, in a build tree, their built ones), each scenario a process of its
// own, several at once, and writes one JUnit report of them. Everything
// that can refuse the check (the arguments, the selection, the tool, the
// report's path) is asked before the first scenario.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_command/arguments.h"
#include "check_command/junit_merge.h"
#include "check_command/pair_plan.h"
#include "check_command/report_file.h"
#include "check_command/scenario_runs.h"
#include "check_command/scenario_sets.h"
#include "check_command/summary.h"
#include "check_command/tied_set.h"
#include "platform/current_executable.h"
#include "platform/process.h"
#include "platform/stop_signals.h"
#include "platform/temp_dir.h"
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace check_command;

constexpr char kName[] = "vesk-handoff-check";

// One line on stderr and status 2: nothing was run.
int refuse(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n", kName, problem.c_str());
  return 2;
}

struct Set {
  const ScenarioSet* set;
  fs::path executable;
  fs::path tie;  // POSIX: this command's executable (check_command/tied_set.h)
};

struct Asked {
  std::optional<platform::ProcessResult> result;
  std::string problem;  // when it could not be run
};

// Runs a set to its end, tied to this command where there is a tie, so
// that it gets one request to stop however this command ends.
Asked ask(const Set& set, std::vector<std::string> args) {
  const fs::path& executable = set.executable;
  Asked asked;
  platform::ProcessResult result;
  platform::ProcessOptions options{executable, std::move(args), {}, std::chrono::minutes(2)};
  if (!set.tie.empty()) {
    options.program = set.tie;
    options.args = tied_arguments(executable, options.args, std::nullopt);
  }
  options.ends_with_this_process = true;
  options.kept_stream_bytes = kKeptRunStreamBytes;
  if (auto error = platform::run_process(options, result)) {
    asked.problem = "cannot run " + executable.string() + ": " + error.message();
  } else if (result.timed_out) {
    asked.problem = executable.string() + " did not answer within two minutes";
  } else {
    asked.result = std::move(result);
  }
  return asked;
}

// The scenarios of `set` that the arguments select, or a refusal.
std::optional<std::vector<ListedScenario>> select(const Set& set, const CheckArguments& arguments,
                                                  std::string& problem) {
  std::vector<std::string> args = {"--gtest_list_tests"};
  if (!arguments.filter.empty()) args.push_back("--gtest_filter=" + arguments.filter);
  for (const std::string& option : arguments.passed_on) {
    if (option == "--gtest_also_run_disabled_tests") args.push_back(option);
  }
  Asked asked = ask(set, args);
  if (!asked.result) {
    problem = asked.problem;
    return std::nullopt;
  }
  if (asked.result->exit_code != 0) {
    problem = refusal_of(set.set->name, asked.result->err);
    return std::nullopt;
  }
  return listed_scenarios(asked.result->out);
}

// Whether the set would run `run`'s builds, with the options passed on,
// asked with a filter that selects nothing: the set's own refusal, or
// nullopt.
std::optional<std::string> tool_problem(const Set& set, const BuildRun& run,
                                        const CheckArguments& arguments) {
  std::vector<std::string> args = {"--tool=" + run.tool, "--gtest_filter=-*", "--allow-empty"};
  if (run.copy) args.push_back("--copy=" + *run.copy);
  args.insert(args.end(), arguments.passed_on.begin(), arguments.passed_on.end());
  Asked asked = ask(set, args);
  if (!asked.result) return asked.problem;
  if (asked.result->exit_code == 0) return std::nullopt;
  if (asked.result->exit_code == 2) return refusal_of(set.set->name, asked.result->err);
  return std::string(set.set->name) + " refused the tool with status " +
         (asked.result->exit_code ? std::to_string(*asked.result->exit_code) : "of a signal");
}

// Whether every build can run: a check of one tool asks the set about the
// tool and its copy; a pair check about each build, its refusal naming the
// option that named the build rather than the set's --tool.
std::optional<std::string> builds_problem(const Set& set, const CheckArguments& arguments) {
  if (!is_pair_check(arguments)) {
    return tool_problem(set, {"", *arguments.tool, arguments.copy}, arguments);
  }
  constexpr std::string_view kSetsOption = "--tool ";
  for (std::size_t i = 0; i < arguments.builds.size(); ++i) {
    std::optional<std::string> problem =
        tool_problem(set, {"", arguments.builds[i], std::nullopt}, arguments);
    if (!problem) continue;
    if (problem->starts_with(kSetsOption)) {
      const std::string option = arguments.by_matrix ? "--matrix " : i == 0 ? "--from " : "--to ";
      problem->replace(0, kSetsOption.size(), option);
    }
    return problem;
  }
  return std::nullopt;
}

// The builds a check runs: the one tool (with its copy), or each build and
// pair of a pair check.
std::vector<BuildRun> build_runs(const CheckArguments& arguments) {
  if (is_pair_check(arguments)) return pair_check_runs(arguments.builds, arguments.both_ways);
  return {{"", arguments.tool.value_or(""), arguments.copy}};
}

int version(const std::vector<Set>& sets) {
  std::printf("%s (vesk handoff kit %s)\n", kName, VESK_KIT_VERSION);
  for (const Set& set : sets) {
    Asked asked = ask(set, {"--gtest_list_tests", "--gtest_also_run_disabled_tests"});
    if (!asked.result || asked.result->exit_code != 0)
      return refuse(asked.result ? refusal_of(set.set->name, asked.result->err) : asked.problem);
    std::printf("%s: %zu scenarios\n", std::string(set.set->name).c_str(),
                listed_scenarios(asked.result->out).size());
  }
  return 0;
}

std::optional<std::vector<Set>> find_sets(const fs::path& self, std::string& problem) {
  std::vector<Set> sets;
  for (const ScenarioSet& set : kScenarioSets) {
    std::optional<fs::path> found = find_set_executable(self.parent_path(), set);
    if (!found) {
      problem = "no " + std::string(set.installed) + " beside " + self.string();
      return std::nullopt;
    }
#ifdef _WIN32
    sets.push_back({&set, *found, {}});
#else
    sets.push_back({&set, *found, self});
#endif
  }
  return sets;
}

// Where the runs' reports go. POSIX: the temporary directory, where each
// run's tie makes a folder of its own and removes it, so that the command
// has none to leave behind when it is killed; it is only checked here.
// Windows: a folder of the command's own (`owned`).
std::error_code reports_folder(std::optional<platform::TempDir>& owned, fs::path& path) {
  std::error_code error;
#ifdef _WIN32
  owned = platform::TempDir::create(error);
  if (!error) path = owned->path();
#else
  owned.reset();
  path = platform::temp_base(error).path;
  if (error) return error;
  if (::access(path.c_str(), W_OK | X_OK) != 0) return {errno, std::generic_category()};
  if (!fs::is_directory(path, error) && !error)
    error = std::make_error_code(std::errc::not_a_directory);
#endif
  return error;
}

bool chosen(const ScenarioSet& set, SetChoice choice) {
  return choice == SetChoice::both || (choice == SetChoice::twenty) == (set.word == "twenty");
}

int check(const CheckArguments& arguments, platform::StopSignals& stop) {
  std::string problem;
  std::error_code error;
  const fs::path self = platform::current_executable(error);
  if (error) return refuse("cannot find its own executable: " + error.message());
  std::optional<std::vector<Set>> all_sets = find_sets(self, problem);
  if (!all_sets) return refuse(problem);
  if (arguments.version) return version(*all_sets);

  const std::vector<BuildRun> runs = build_runs(arguments);
  const bool pair_check = is_pair_check(arguments);
  std::vector<Set> sets;
  std::vector<std::vector<ListedScenario>> selected;  // by set
  for (const Set& set : *all_sets) {
    if (!chosen(*set.set, arguments.sets)) continue;
    std::optional<std::vector<ListedScenario>> listed = select(set, arguments, problem);
    if (!listed) return refuse(problem);
    sets.push_back(set);
    selected.push_back(std::move(*listed));
  }
  // A suite per build (or pair) and set, in that order; a pair runs only
  // the scenarios whose checks concern a copy or the running build.
  RunPlan plan;
  std::vector<Scenario> scenarios;
  std::vector<std::string> sides;   // by scenario, for --list
  std::vector<std::string> labels;  // by suite
  for (const BuildRun& run : runs) {
    for (std::size_t s = 0; s < sets.size(); ++s) {
      const std::string_view set = sets[s].set->name;
      for (const ListedScenario& listed : selected[s]) {
        if (pair_check && run.copy && !runs_as_pair(listed)) continue;
        scenarios.push_back({plan.suites.size(), listed.name});
        sides.push_back(listed.side);
      }
      plan.suites.push_back({sets[s].executable, set,
                             run.label.empty() ? std::string(set) : suite_name(set, run), run.tool,
                             run.copy});
      labels.push_back(run.label);
    }
  }
  if (scenarios.empty() && !arguments.allow_empty) {
    return refuse("no scenario matches --gtest_filter=" + arguments.filter +
                  "; nothing was run (--allow-empty lets that pass)");
  }
  if (arguments.list) {
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
      std::printf("%s.%s%s\n", plan.suites[scenarios[i].set].name.c_str(),
                  scenarios[i].name.c_str(),
                  sides[i].empty() ? "" : ("  # side: " + sides[i]).c_str());
    }
    return 0;
  }
  if (std::optional<std::string> refused = builds_problem(sets.front(), arguments))
    return refuse(*refused);
  std::optional<platform::TempDir> reports_dir;
  if (error = reports_folder(reports_dir, plan.reports_dir); error)
    return refuse(platform::describe_temp_dir_failure(error));
  // The last refusal, and the end of any earlier report: however this
  // check ends from here on, it leaves no report of another.
  const fs::path junit = fs::absolute(arguments.junit, error);
  if (error || (error = prepare_report_file(junit)))
    return refuse("cannot write the report " + arguments.junit.string() + ": " + error.message());

  plan.tie = sets.front().tie;
  plan.passed_on = arguments.passed_on;
  plan.jobs = arguments.jobs != 0 ? arguments.jobs : default_jobs();
  plan.timeout = arguments.timeout;
  plan.max_failures = arguments.max_failures;
  std::optional<int> stopped;
  const std::vector<Outcome> outcomes = run_scenarios(plan, scenarios, stop, stopped);
  reports_dir.reset();
  // An interrupted check writes no report (and the earlier one is gone).
  if (stopped) {
    std::fprintf(stderr, "%s: interrupted by %s; no report was written\n", kName,
                 platform::stop_signal_name(*stopped).c_str());
    return platform::stopped_exit_code(*stopped);
  }

  std::vector<ScenarioReport> reports;
  bool failed = false;
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    const Outcome& outcome = outcomes[i];
    reports.push_back({plan.suites[scenarios[i].set].name, scenarios[i].name, outcome.xml,
                       outcome.failure_without_report, outcome.seconds});
    failed = failed || outcome.status == Status::failed || outcome.status == Status::timed_out ||
             outcome.status == Status::not_run;
  }
  std::vector<ReportSuite> report_suites;
  std::vector<std::string_view> suite_names;
  for (const SuiteRun& suite : plan.suites) {
    // A pair check names each suite's builds; a check of one tool, the root.
    report_suites.push_back({suite.name, pair_check ? std::string_view(suite.tool) : "",
                             pair_check && suite.copy ? std::string_view(*suite.copy) : ""});
    suite_names.push_back(suite.name);
  }
  const std::optional<std::string> merged = merge_scenario_reports(
      report_suites, reports, is_pair_check(arguments) ? "" : *arguments.tool, problem);
  if (!merged) {
    std::fprintf(stderr, "%s: %s\n", kName, problem.c_str());
    return 1;
  }
  if ((error = write_report_file(junit, *merged))) {
    std::fprintf(stderr, "%s: cannot write the report %s: %s\n", kName, junit.string().c_str(),
                 error.message().c_str());
    return 1;
  }
  const std::string summary = summary_text(suite_names, scenarios, outcomes, junit.string(),
                                           pair_check ? labels : std::vector<std::string>());
  std::fwrite(summary.data(), 1, summary.size(), stdout);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGCHLD
  std::signal(SIGCHLD, SIG_DFL);  // ignored, it would make every wait for a set fail
#endif
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);  // a reader that went away does not end the check midway
#endif
#ifndef _WIN32
  // Between this command and a set: check_command/tied_set.h.
  if (argc >= 2 && argv[1] == kRunTied)
    return run_as_tie(std::vector<std::string>(argv + 2, argv + argc));
#endif
  // Requests to stop are held from here on, so that none ends the command
  // while it starts scenarios.
  platform::StopSignals stop;
  std::string problem;
  const std::optional<CheckArguments> arguments = parse_check_arguments(argc, argv, problem);
  if (!arguments) return refuse(problem + "; see --help");
  if (arguments->help) {
    std::fputs(check_usage().c_str(), stdout);
    return 0;
  }
  return check(*arguments, stop);
}
