// A set of scenarios as one compiled-in table, and their registration with
// the test runner. The runner (main.cpp, registry.cpp, interruption*.cpp) is
// shared; each scenario executable links one table, which defines
// scenario_set_name() and scenario_table().
#pragma once

#include <optional>
#include <source_location>
#include <span>
#include <string_view>

namespace suite {

// The executable's name, which is also the GoogleTest suite that every
// scenario of the set lives in, under its own name.
std::string_view scenario_set_name();

// Which build a scenario's checks concern when the running build and the
// newer copy it installs are two builds (--tool and --copy). A pair check
// runs a one_build scenario once per build, the others once per upgrade too.
enum class Side {
  one_build,  // in-process, the grammar, or tool runs without a copy of the tool
  copy,       // what the newer copy does when the running build starts it
  running,    // what the running build does with a newer copy installed
  both,       // the running build and its newer copy together
};

// The side as --gtest_list_tests shows it: "one-build", "copy", "running",
// "both".
std::string_view side_word(Side side);

struct ScenarioDescriptor {
  std::string_view name;
  Side side;
  bool ignored;
  std::optional<std::string_view> ignore_message;
  std::source_location location;
  void (*body)();
};

// A table row for scenario function `scenarios::body`, named after it, whose
// checks concern `side` (one_build, copy, running, both).
// clang-format off
#define VESK_SCENARIO(body, side) \
  ::suite::ScenarioDescriptor{#body, ::suite::Side::side, false, std::nullopt, \
                              std::source_location::current(), &scenarios::body}
#define VESK_IGNORED_SCENARIO(body, side, why) \
  ::suite::ScenarioDescriptor{#body, ::suite::Side::side, true, why, \
                              std::source_location::current(), &scenarios::body}
// clang-format on

std::span<const ScenarioDescriptor> scenario_table();

// Registers every descriptor as a GoogleTest test named exactly like the
// scenario. An ignored scenario reports itself skipped with its message
// unless the runner was asked to run disabled tests too.
void register_scenarios(std::span<const ScenarioDescriptor> table);

// GoogleTest filters match "suite.test"; lets users select scenarios by
// their bare names as well ("name" becomes "handoff_integration.name").
void qualify_test_filter();

}  // namespace suite
