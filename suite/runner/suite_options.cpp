#include "runner/suite_options.h"

#include <array>
#include <string_view>

#include "fixtures/tool_exe.h"
#include "handoff/contract.h"

namespace suite {
namespace {

constexpr std::string_view kTool = "--tool";

// GoogleTest shows its help for these, and for a flag of its own it does
// not know, which it leaves in the arguments too.
bool asks_for_help(std::string_view arg) {
  constexpr std::array<std::string_view, 4> kHelp = {"--help", "-h", "-?", "/?"};
  for (std::string_view word : kHelp) {
    if (arg == word) return true;
  }
  return arg.starts_with("--gtest_") || arg.starts_with("-gtest_") || arg.starts_with("/gtest_");
}

}  // namespace

std::optional<SuiteOptions> parse_suite_options(int argc, char** argv, std::string& problem) {
  SuiteOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--keep-failed-dirs") {
      options.keep_failed_dirs = true;
    } else if (arg == kTool || (arg.starts_with(kTool) && arg[kTool.size()] == '=')) {
      std::string_view path;
      if (arg.size() > kTool.size()) {
        path = arg.substr(kTool.size() + 1);
      } else if (i + 1 < argc) {
        path = argv[++i];
      }
      if (path.empty()) {
        problem = "--tool needs the path of a tool executable";
        return std::nullopt;
      }
      options.tool = std::string(path);
    } else if (asks_for_help(arg)) {
      options.help = true;
    }
  }
  return options;
}

std::string suite_options_help() {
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
         "      file or not executable ends the run with status 2.\n"
         "  --keep-failed-dirs\n"
         "      Keep the temporary directories of failed or interrupted scenarios, and\n"
         "      say where they are.\n";
}

}  // namespace suite
