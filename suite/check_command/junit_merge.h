// One JUnit report made of the GoogleTest XML reports of single scenario
// runs: one test suite per scenario set, its test cases in the order given
// (the sets' table order), counts and times summed, the tool that was
// checked an attribute of the root. A scenario without a report of its own
// (timed out, crashed, not run) gets a test case made here. Lines end in
// LF on every platform.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace check_command {

struct ScenarioReport {
  std::string_view set;  // GoogleTest's suite name: handoff_integration, ...
  std::string_view name;
  // The run's GoogleTest XML report; empty when it wrote none.
  std::string_view xml;
  // Without a report: why the scenario failed, or nullopt when it was not
  // run.
  std::optional<std::string> failure;
  double seconds = 0;
};

// nullopt, and `problem` says why, when a report is no GoogleTest XML
// report of one test case. `sets` gives the suites' order; `tool` names the
// tool when no report does.
std::optional<std::string> merge_scenario_reports(std::span<const std::string_view> sets,
                                                  std::span<const ScenarioReport> scenarios,
                                                  std::string_view tool, std::string& problem);

// Text as an XML attribute value or character data: markup escaped, and
// characters that XML cannot carry (control characters but tab, LF and CR)
// as '?'.
std::string xml_escaped(std::string_view text);

// An attribute value as GoogleTest escapes it, read back (&amp; &lt; &gt;
// &quot; &apos; and numeric character references).
std::string xml_unescaped(std::string_view value);

}  // namespace check_command
