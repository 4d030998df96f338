// The suite's own command-line options, which GoogleTest leaves in the
// arguments: the tool to check, and whether to keep the directories of
// failed scenarios.
#pragma once

#include <optional>
#include <string>

namespace suite {

struct SuiteOptions {
  std::optional<std::string> tool;  // --tool PATH or --tool=PATH; the last one counts
  bool keep_failed_dirs = false;    // --keep-failed-dirs
  bool help = false;                // GoogleTest's help was asked for, or it met a flag it lacks
};

// Reads the arguments GoogleTest left. A --tool without a path gives
// nullopt, and `problem` says so.
std::optional<SuiteOptions> parse_suite_options(int argc, char** argv, std::string& problem);

// What --help adds to GoogleTest's text: the suite's options, with the tool
// a run checks when it names none.
std::string suite_options_help();

}  // namespace suite
