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

struct ScenarioDescriptor {
  std::string_view name;
  bool ignored;
  std::optional<std::string_view> ignore_message;
  std::source_location location;
  void (*body)();
};

// A table row for scenario function `scenarios::body`, named after it.
// clang-format off
#define VESK_SCENARIO(body) \
  ::suite::ScenarioDescriptor{#body, false, std::nullopt, std::source_location::current(), \
                              &scenarios::body}
#define VESK_IGNORED_SCENARIO(body, why) \
  ::suite::ScenarioDescriptor{#body, true, why, std::source_location::current(), \
                              &scenarios::body}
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
