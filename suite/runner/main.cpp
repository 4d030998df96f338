// The entry of a scenario executable (handoff_integration, handoff_extended):
// hands the executable's scenario table to GoogleTest, whose verdict ends
// the process, unless an interruption ends it first.
#include <gtest/gtest.h>

#include <csignal>
#include <string_view>

#include "fixtures/scenario_dir.h"
#include "runner/interruption.h"
#include "runner/registry.h"

int main(int argc, char** argv) {
#ifdef SIGCHLD
  std::signal(SIGCHLD, SIG_DFL);  // ignored, it would make every wait for a tool fail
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
  return RUN_ALL_TESTS();
}
