// The handoff integration suite: hands the scenario table to GoogleTest,
// whose verdict ends the process.
#include <gtest/gtest.h>

#include "registry.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  suite::qualify_test_filter();
  suite::register_scenarios(suite::scenario_table());
  return RUN_ALL_TESTS();
}
