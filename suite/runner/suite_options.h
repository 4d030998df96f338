// The suite's own command-line options, which GoogleTest leaves in the
// arguments: the tool to check and the newer build it hands off to, the caller's variables to pass
// on to it, whether to keep the directories of failed scenarios and whether an empty selection is
// allowed. Anything else left over is an error: a typo must never check the default tool and pass.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace suite {

struct SuiteOptions {
  std::optional<std::string> tool;      // --tool PATH or --tool=PATH; the last one counts
  std::optional<std::string> copy;      // --copy PATH or --copy=PATH: the newer build installed
  std::vector<std::string> passed_env;  // --pass-env=NAME, each
  bool keep_failed_dirs = false;        // --keep-failed-dirs
  bool allow_empty = false;             // --allow-empty
  bool help = false;                    // --help and its kin: GoogleTest showed its text
  bool version = false;                 // --version
};

// Whether `arg` looks like one of GoogleTest's flags ("--gtest_…" and its
// spellings) but is none that it knows: GoogleTest would show its help for
// it and run nothing, which must not look like success. Ask before
// GoogleTest reads the arguments.
bool is_unknown_gtest_flag(const char* arg);

// Reads the arguments GoogleTest left. A wrong one gives nullopt, and
// `problem` says it in a line.
std::optional<SuiteOptions> parse_suite_options(int argc, char** argv, std::string& problem);

// What --help adds to GoogleTest's text: the suite's options, with the tool
// a run checks when it names none.
std::string suite_options_help();

}  // namespace suite
