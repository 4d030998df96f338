// The check command's command line: what it checks, how, and what it passes
// on to the scenario sets. Strict: an unknown option or a stray word is an
// error, reported before anything runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace check_command {

// The scenario sets, in the order they run and are reported.
enum class SetChoice { both, twenty, extended };

struct CheckArguments {
  std::optional<std::string> tool;  // the tool executable to check (TOOL or --tool=PATH)
  // The newer build a single check's scenarios install as the copy to hand
  // off to; none: the tool itself.
  std::optional<std::string> copy;
  // A pair check: the builds, oldest first, as given (--from OLD --to NEW,
  // or --matrix A B C...), each checked alone and each upgrade i -> j (i < j)
  // as a pair; with both_ways the rollbacks j -> i too.
  std::vector<std::string> builds;
  bool by_matrix = false;  // the builds came from --matrix, not --from/--to
  bool both_ways = false;
  std::filesystem::path junit = "vesk-handoff-check.xml";
  unsigned jobs = 0;  // 0: the default for this machine (default_jobs)
  std::optional<std::chrono::seconds> timeout = std::chrono::seconds(300);
  std::optional<unsigned> max_failures;  // none: run every selected scenario
  SetChoice sets = SetChoice::both;
  std::string filter;  // GoogleTest's --gtest_filter; empty: every scenario
  bool allow_empty = false;
  bool list = false;
  bool version = false;
  bool help = false;
  // Given to every set's runs as they are: --gtest_also_run_disabled_tests,
  // --keep-failed-dirs, --pass-env=NAME.
  std::vector<std::string> passed_on;
};

// Scenarios mostly wait on the tool's timers, so several run per processor:
// four each, at most 32.
unsigned default_jobs();

// Whether the arguments ask for a pair check.
inline bool is_pair_check(const CheckArguments& arguments) {
  return !arguments.builds.empty();
}

// nullopt, and `problem` says why (one line, no program name), for a
// command line the command refuses.
std::optional<CheckArguments> parse_check_arguments(int argc, const char* const* argv,
                                                    std::string& problem);

std::string check_usage();

}  // namespace check_command
