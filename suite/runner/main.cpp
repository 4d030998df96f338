// The entry of a scenario executable (handoff_integration, handoff_extended):
// hands the executable's scenario table to GoogleTest, whose verdict ends
// the process, unless an interruption ends it first. A run that cannot
// create temporary directories, that is given a wrong argument, that
// selects no scenario or that names a tool it cannot run ends before its
// first scenario, with one line and status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checks/xml_text.h"
#include "fixtures/scenario_dir.h"
#include "fixtures/tool_environment.h"
#include "fixtures/tool_exe.h"
#include "platform/temp_dir.h"
#include "runner/closing_summary.h"
#include "runner/interruption.h"
#include "runner/line_endings.h"
#include "runner/named_tool.h"
#include "runner/registry.h"
#include "runner/selection.h"
#include "runner/suite_options.h"
#include "runner/tool_file.h"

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

void print_version() {
  const auto table = suite::scenario_table();
  const auto ignored =
      std::count_if(table.begin(), table.end(), [](const auto& s) { return s.ignored; });
  std::printf("%s (vesk handoff kit %s)\n%zu scenarios, %td of them ignored\n",
              std::string(suite::scenario_set_name()).c_str(), VESK_KIT_VERSION, table.size(),
              ignored);
}

// Once, at the start: the caller's variables that no tool run gets.
void say_left_out(const std::vector<std::string>& names) {
  const std::string list = fixtures::left_out_list(names);
  std::fprintf(stderr,
               "%s: the tool runs leave out the caller's %s (--pass-env=NAME passes one on)\n",
               std::string(suite::scenario_set_name()).c_str(), list.c_str());
}

// Names the tool that was checked in the report, and in the JUnit file as
// an attribute of its root; so too the newer copy, when it is another build.
class ToolInReport : public testing::Environment {
 public:
  ToolInReport(std::string named, std::optional<std::string> copy)
      : named_(std::move(named)), copy_(std::move(copy)) {}
  void SetUp() override {
    std::printf("[ TOOL     ] %s\n", named_.c_str());
    if (copy_) std::printf("[ COPY     ] %s\n", copy_->c_str());
    std::fflush(stdout);
    testing::Test::RecordProperty("tool", suite::xml_safe(named_));
    if (copy_) testing::Test::RecordProperty("copy", suite::xml_safe(*copy_));
  }

 private:
  std::string named_;
  std::optional<std::string> copy_;
};

// The build a run names with `option`, or nullopt after saying why.
std::optional<suite::NamedTool> prepare_named(std::string_view option, const std::string& path) {
  std::string problem;
  std::optional<suite::NamedTool> build = suite::NamedTool::prepare(option, path, problem);
  if (!build) {
    refuse(problem);
    return std::nullopt;
  }
  suite::remove_even_when_keeping(build->staging_dir(), build->copy_owner());
  return build;
}

}  // namespace

int main(int argc, char** argv) {
  suite::write_files_with_lf();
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
  // GoogleTest shows its help for a flag of its own that it does not know,
  // and runs nothing: a typo there would look like success.
  for (int i = 1; i < argc; ++i) {
    if (suite::is_unknown_gtest_flag(argv[i])) {
      refuse("unknown option " + std::string(argv[i]) + " (--help lists the options)");
      return 2;
    }
  }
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
  if (options->version) {
    print_version();
    return 0;
  }
  // Before any thread exists: the environment is the process's, not a
  // thread's.
  const std::vector<std::string> left_out = fixtures::leave_out_tool_variables(options->passed_env);
  fixtures::keep_dirs_of_failed_scenarios(options->keep_failed_dirs);
  suite::handle_interruptions(options->keep_failed_dirs);
  const std::string filter = GTEST_FLAG_GET(filter);  // as the user wrote it
  suite::qualify_test_filter();
  suite::register_scenarios(suite::scenario_table());
  if (GTEST_FLAG_GET(list_tests)) {  // GoogleTest's listing, with each scenario's side
    std::fputs(suite::listing_text(GTEST_FLAG_GET(filter), suite::scenario_table()).c_str(),
               stdout);
    return 0;
  }
  if (!options->allow_empty &&
      suite::count_selected(GTEST_FLAG_GET(filter), suite::scenario_table()) == 0) {
    refuse("--gtest_filter=" + filter + " selects no scenario (--allow-empty lets that pass)");
    return 2;
  }
  if (!temp_dirs_usable()) return 2;

  std::optional<suite::NamedTool> tool;
  if (options->tool) {
    tool = prepare_named("--tool", *options->tool);
    if (!tool) return 2;
    fixtures::use_tool_exe(tool->run_as());
  } else if (auto why = suite::tool_file_problem(fixtures::tool_exe())) {
    refuse("the default tool " + fixtures::tool_exe().string() + ": " + *why +
           "; name the tool to check with --tool=PATH");
    return 2;
  }
  std::optional<suite::NamedTool> copy;
  if (options->copy) {
    copy = prepare_named("--copy", *options->copy);
    if (!copy) return 2;
    fixtures::use_copy_exe(copy->run_as());
  }
  if (!left_out.empty()) say_left_out(left_out);
  testing::AddGlobalTestEnvironment(
      new ToolInReport(tool ? tool->named().string() : fixtures::tool_exe().string(),
                       copy ? std::optional(copy->named().string()) : std::nullopt));
  suite::add_closing_summary(options->keep_failed_dirs, tool ? &*tool : nullptr,
                             copy ? &*copy : nullptr);
  return RUN_ALL_TESTS();  // the staged copies of named builds go with `tool` and `copy`
}
