// The entry of a scenario executable (handoff_integration, handoff_extended):
// hands the executable's scenario table to GoogleTest, whose verdict ends
// the process, unless an interruption ends it first. A run that cannot
// create temporary directories ends before its first scenario, with one
// message and status 2.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "fixtures/scenario_dir.h"
#include "platform/temp_dir.h"
#include "runner/interruption.h"
#include "runner/registry.h"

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
  // GoogleTest leaves the arguments it does not know; this one is ours.
  bool keep_failed_dirs = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--keep-failed-dirs") keep_failed_dirs = true;
  }
  fixtures::keep_dirs_of_failed_scenarios(keep_failed_dirs);
  suite::handle_interruptions(keep_failed_dirs);
  suite::qualify_test_filter();
  suite::register_scenarios(suite::scenario_table());
  if (!GTEST_FLAG_GET(list_tests) && !temp_dirs_usable()) return 2;
  return RUN_ALL_TESTS();
}
