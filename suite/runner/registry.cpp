/*
 * Turns the scenario table into GoogleTest tests and lets a filter use bare scenario names. Each
 * row becomes a test in the suite scenario_set_name(), and its factory makes a ScenarioTest that
 * calls the row's body. The filter is rewritten in place, so it must be qualified before anything
 * matches it against full names.
 */
#include "runner/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "checks/check.h"
#include "checks/xml_text.h"
#include "platform/process_scope.h"

namespace suite {
namespace {

class ScenarioTest : public testing::Test {
 public:
  explicit ScenarioTest(const ScenarioDescriptor& scenario) : scenario_(scenario) {}

  void TestBody() override {
    // GTEST_SKIP returns from the function, so an ignored scenario starts no process scope and its
    // body never runs.
    if (scenario_.ignored && !GTEST_FLAG_GET(also_run_disabled_tests)) {
      GTEST_SKIP() << xml_safe(scenario_.ignore_message.value_or(""));
    }
    clear_notes();
    // What the scenario's tools leave running ends with the scenario.
    const platform::ProcessScope processes;
    try {
      scenario_.body();
    } catch (const ScenarioAborted&) {
      // The failing check has recorded the failure already.
    }
  }

 private:
  // Refers to the table's own row, so the table must outlive the test run.
  const ScenarioDescriptor& scenario_;
};

std::string qualify_patterns(std::string_view patterns) {
  std::string out;
  std::size_t start = 0;
  // "<=" also handles an empty last pattern; after the last one, start is size + 1 and the loop
  // ends.
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(':', start);
    if (end == std::string_view::npos) end = patterns.size();
    const std::string_view pattern = patterns.substr(start, end - start);
    if (!out.empty()) out += ':';
    // A pattern with a '.' counts as qualified already: in the set handoff_integration,
    // "a:other.b" becomes "handoff_integration.a:other.b".
    if (!pattern.empty() && pattern.find('.') == std::string_view::npos) {
      out += std::string(scenario_set_name()) + '.';
    }
    out += pattern;
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string_view side_word(Side side) {
  switch (side) {
    case Side::one_build:
      return "one-build";
    case Side::copy:
      return "copy";
    case Side::running:
      return "running";
    case Side::both:
      return "both";
  }
  return "both";
}

void register_scenarios(std::span<const ScenarioDescriptor> table) {
  for (const ScenarioDescriptor& scenario : table) {
    testing::RegisterTest(std::string(scenario_set_name()).c_str(),
                          std::string(scenario.name).c_str(), nullptr, nullptr,
                          scenario.location.file_name(), static_cast<int>(scenario.location.line()),
                          [&scenario]() -> testing::Test* { return new ScenarioTest(scenario); });
  }
}

void qualify_test_filter() {
  // A filter is "positive[-negative]", each a ':'-separated list of patterns.
  const std::string filter = GTEST_FLAG_GET(filter);
  // Only the first '-' splits the filter. "-a" has an empty positive part, which stays empty, and
  // becomes "-SET.a".
  const std::size_t dash = filter.find('-');
  std::string qualified = qualify_patterns(std::string_view(filter).substr(0, dash));
  if (dash != std::string::npos) {
    qualified += '-' + qualify_patterns(std::string_view(filter).substr(dash + 1));
  }
  GTEST_FLAG_SET(filter, qualified);
}

}  // namespace suite
