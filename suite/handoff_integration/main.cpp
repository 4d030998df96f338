// The handoff integration suite: hands the scenario table to GoogleTest,
// whose verdict ends the process.
#include <gtest/gtest.h>

#include <string_view>

#include "fixtures/scenario_dir.h"
#include "registry.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // GoogleTest leaves the arguments it does not know; this one is ours.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--keep-failed-dirs") {
      fixtures::keep_dirs_of_failed_scenarios(true);
    }
  }
  suite::qualify_test_filter();
  suite::register_scenarios(suite::scenario_table());
  return RUN_ALL_TESTS();
}
