// The entry of a scenario executable (handoff_integration, handoff_extended):
// hands the executable's scenario table to GoogleTest, whose verdict ends
// the process, unless an interruption ends it first. A run that cannot
// create temporary directories, or that names a tool it cannot run, ends
// before its first scenario, with one message and status 2.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fixtures/scenario_dir.h"
#include "fixtures/tool_exe.h"
#include "platform/temp_dir.h"
#include "runner/interruption.h"
#include "runner/named_tool.h"
#include "runner/registry.h"
#include "runner/suite_options.h"

namespace {

// Whether scenarios can have directories of their own; if not, says why once,
// naming the variable and the path, rather than letting every scenario fail
// on it (or a tool on a path it cannot use).
bool temp_dirs_usable() {
  std::error_code error;
  const platform::TempDir probe = platform::TempDir::create(error);
  if (!error) return true;
  std::fprintf(stderr, "%s: %s; no scenario was run\n",
               std::string(suite::scenario_set_name()).c_str(),
               platform::describe_temp_dir_failure(error).c_str());
  return false;
}

// One line before the first scenario's, as GoogleTest starts them.
void refuse(std::string_view problem) {
  std::fprintf(stderr, "%s: %s; no scenario was run\n",
               std::string(suite::scenario_set_name()).c_str(), std::string(problem).c_str());
}

// Names the tool that was checked in the report, and in the JUnit file as
// an attribute of its root.
class ToolInReport : public testing::Environment {
 public:
  explicit ToolInReport(std::string named) : named_(std::move(named)) {}
  void SetUp() override {
    std::printf("[ TOOL     ] %s\n", named_.c_str());
    std::fflush(stdout);
    testing::Test::RecordProperty("tool", named_);
  }

 private:
  std::string named_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGCHLD
  std::signal(SIGCHLD, SIG_DFL);  // ignored, it would make every wait for a tool fail
#endif
#ifdef SIGPIPE
  // A reader that went away (`| head`, a closed pipe) makes writes fail
  // rather than end the suite mid-scenario, with its tools running and its
  // directories in place: the run goes on, cleans up and exits with the
  // status it earned. Tools start with the default disposition again.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  testing::InitGoogleTest(&argc, argv);
  // GoogleTest leaves the arguments it does not know: the suite's own.
  std::string problem;
  const std::optional<suite::SuiteOptions> options =
      suite::parse_suite_options(argc, argv, problem);
  if (!options) {
    refuse(problem);
    return 2;
  }
  if (options->help) {  // GoogleTest has shown its own and runs nothing
    std::fputs(suite::suite_options_help().c_str(), stdout);
    return 0;
  }
  fixtures::keep_dirs_of_failed_scenarios(options->keep_failed_dirs);
  suite::handle_interruptions(options->keep_failed_dirs);
  suite::qualify_test_filter();
  suite::register_scenarios(suite::scenario_table());
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!temp_dirs_usable()) return 2;

  std::optional<suite::NamedTool> tool;
  if (options->tool) {
    tool = suite::NamedTool::prepare(*options->tool, problem);
    if (!tool) {
      refuse(problem);
      return 2;
    }
    suite::remove_even_when_keeping(tool->staging_dir());
    fixtures::use_tool_exe(tool->run_as());
  }
  testing::AddGlobalTestEnvironment(
      new ToolInReport(tool ? tool->named().string() : fixtures::tool_exe().string()));
  return RUN_ALL_TESTS();  // the copy of a named tool goes with `tool`
}
