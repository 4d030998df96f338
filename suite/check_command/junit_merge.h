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

// A test suite of the merged report.
struct ReportSuite {
  std::string_view name;  // handoff_integration, or in a pair check "handoff_extended [A -> B]"
  // A pair check's builds, attributes of the suite (the root names none):
  // the running build, and the newer copy of an upgrade; empty: none.
  std::string_view tool;
  std::string_view copy;
};

struct ScenarioReport {
  std::string_view set;  // the ReportSuite's name
  std::string_view name;
  // The run's GoogleTest XML report; empty when it wrote none.
  std::string_view xml;
  // Without a report: why the scenario failed, or nullopt when it was not
  // run.
  std::optional<std::string> failure;
  double seconds = 0;
};

// nullopt, and `problem` says why, when a report is no GoogleTest XML
// report of one test case. `suites` gives the suites' order. A suite that
// names its builds names them as attributes, and its test cases have its
// name as their class name, so that a CI system keeps the runs of one
// scenario against several builds apart; otherwise the root names `tool`
// (or the tool the reports name).
std::optional<std::string> merge_scenario_reports(std::span<const ReportSuite> suites,
                                                  std::span<const ScenarioReport> scenarios,
                                                  std::string_view tool, std::string& problem);

// The same for suites named after their sets, which name no builds.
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
