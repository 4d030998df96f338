/*
 * Reads the suite's own options from the arguments that GoogleTest leaves over, and recognises
 * misspelt GoogleTest flags. The flag check has to see the raw arguments before GoogleTest's
 * initialisation, and the parser runs on the rest after it. The parser stops at the first wrong
 * argument, putting one line in `problem` for the caller to print. It only collects values:
 * whether a named file can run is checked elsewhere.
 */
#include "runner/suite_options.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "fixtures/tool_exe.h"
#include "handoff/contract.h"

namespace suite {
namespace {

// GoogleTest's flags, without their prefix (googletest 1.12).
constexpr std::array<std::string_view, 22> kGtestFlags = {"also_run_disabled_tests",
                                                          "break_on_failure",
                                                          "brief",
                                                          "catch_exceptions",
                                                          "color",
                                                          "death_test_style",
                                                          "death_test_use_fork",
                                                          "fail_fast",
                                                          "filter",
                                                          "flagfile",
                                                          "internal_run_death_test",
                                                          "list_tests",
                                                          "output",
                                                          "print_time",
                                                          "print_utf8",
                                                          "random_seed",
                                                          "recreate_environments_when_repeating",
                                                          "repeat",
                                                          "shuffle",
                                                          "stack_trace_depth",
                                                          "stream_result_to",
                                                          "throw_on_failure"};

// These are accepted here because "-h" and "-?" would otherwise be refused as unknown options, and
// "/?" as an unexpected argument.
constexpr std::array<std::string_view, 4> kHelpWords = {"--help", "-h", "-?", "/?"};

bool is_one_of(std::string_view arg, std::span<const std::string_view> words) {
  for (std::string_view word : words) {
    if (arg == word) return true;
  }
  return false;
}

// An option's value, from "--name=VALUE" or the next argument "--name VALUE";
// nullopt when `arg` is not the option.
std::optional<std::string_view> option_value(std::string_view name, int argc, char** argv, int& i) {
  // The result points into argv, so the parser copies it into a std::string.
  const std::string_view arg(argv[i]);
  // Taking the next argument advances the caller's `i`, so the loop doesn't read the value again
  // as an option. With no argument left the result is an empty value, not nullopt, which lets the
  // caller say that the value is missing.
  if (arg == name) return i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
  // The '=' must follow the name directly, so "--toolbox=x" is not taken for "--tool". "--tool="
  // gives an empty value.
  if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')
    return arg.substr(name.size() + 1);
  return std::nullopt;
}

}  // namespace

bool is_unknown_gtest_flag(const char* raw) {
  std::string_view arg(raw);
  // "--" has to be tried before "-": with "-" first, "--gtest_filter" would leave "-gtest_filter",
  // which lacks the prefix, and the flag would go unchecked.
  for (std::string_view dashes : {"--", "-", "/"}) {
    if (!arg.starts_with(dashes)) continue;
    std::string_view rest = arg.substr(dashes.size());
    if (!rest.starts_with("gtest_") && !rest.starts_with("gtest-")) return false;
    // Both prefixes, "gtest_" and "gtest-", are six characters long.
    rest = rest.substr(6);
    std::string flag(rest.substr(0, rest.find('=')));
    // Dashes count as underscores: "--gtest-list-tests=1" is looked up as "list_tests". The value
    // after '=' was cut off before, so its dashes don't matter.
    for (char& c : flag)
      if (c == '-') c = '_';
    return !is_one_of(flag, kGtestFlags);
  }
  return false;
}

std::optional<SuiteOptions> parse_suite_options(int argc, char** argv, std::string& problem) {
  SuiteOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--keep-failed-dirs") {
      options.keep_failed_dirs = true;
    } else if (arg == "--allow-empty") {
      options.allow_empty = true;
    } else if (arg == "--version") {
      // The loop goes on after this, as it does after a help word, so a wrong argument later in
      // the line still refuses the run.
      options.version = true;
    } else if (is_one_of(arg, kHelpWords)) {
      options.help = true;
    } else if (auto path = option_value("--tool", argc, argv, i)) {
      if (path->empty()) {
        problem = "--tool needs the path of a tool executable";
        return std::nullopt;
      }
      // When the option is repeated the last path wins, whereas each --pass-env adds a name.
      options.tool = std::string(*path);
    } else if (auto copy = option_value("--copy", argc, argv, i)) {
      if (copy->empty()) {
        problem = "--copy needs the path of a tool executable";
        return std::nullopt;
      }
      options.copy = std::string(*copy);
    } else if (auto name = option_value("--pass-env", argc, argv, i)) {
      // "--pass-env=A=B" arrives here as "A=B" and is refused: the option passes on a variable
      // that the caller has, and doesn't set one.
      if (name->empty() || name->find('=') != std::string_view::npos) {
        problem = "--pass-env needs the name of a variable (--pass-env=NAME)";
        return std::nullopt;
      }
      options.passed_env.emplace_back(*name);
    } else if (arg.starts_with("-")) {
      // This test must come after all the known options, since they start with a dash too.
      problem = "unknown option " + std::string(arg) + " (--help lists the options)";
      return std::nullopt;
    } else {
      // A bare path such as "/x/vesk" ends up here, and the message shows it again as
      // "--tool=/x/vesk".
      problem = "unexpected argument " + std::string(arg) +
                " (to check a tool at a path, name it with --tool=" + std::string(arg) + ")";
      return std::nullopt;
    }
  }
  return options;
}

std::string suite_options_help() {
  // Neighbouring literals are joined before any '+' applies, so every '+' has a std::string on one
  // side. The leading line break sets the text off from GoogleTest's own help, which is printed
  // before it.
  return "\nSuite options:\n"
         "  --tool=PATH\n"
         "      Check the tool executable at PATH rather than the default,\n"
         "      " +
         fixtures::default_tool_exe().string() +
         ".\n"
         "      A file of another name than " +
         std::string(handoff::kToolFileName) +
         " runs as a copy of that name, made for\n"
         "      the run and removed after it. A PATH that is missing, not a regular\n"
         "      file or no executable of this platform ends the run with status 2.\n"
         "  --copy=PATH\n"
         "      The newer build that every scenario installs as the copy to hand off\n"
         "      to, while --tool names the running, older build (default: the tool\n"
         "      itself). Staged and refused as --tool is.\n"
         "  --pass-env=NAME\n"
         "      Let the caller's variable NAME reach the tool. Tool runs leave out\n"
         "      the caller's VESK_* and KIV_* variables otherwise, and say which.\n"
         "  --keep-failed-dirs\n"
         "      Keep the temporary directories of failed or interrupted scenarios, and\n"
         "      say where they are.\n"
         "  --allow-empty\n"
         "      A filter that selects no scenario passes; without it, status 2.\n"
         "  --version\n"
         "      The kit's version and the number of scenarios.\n"
         "\n"
         "Exit status: 0 when no selected scenario failed, 1 when one did, 2 when\n"
         "nothing was run (a wrong argument, no scenario selected, a tool that\n"
         "cannot be run), 128 + the signal's number when interrupted.\n";
}

}  // namespace suite
