// The merged JUnit report and the summary's words read from the reports of
// single scenario runs.
#include "check_command/junit_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "check_command/summary.h"

namespace {

using check_command::ScenarioReport;

// A run's report as GoogleTest writes it for one scenario.
std::string part(std::string_view set, std::string_view name, std::string_view inner,
                 std::string_view counts, std::string_view eol = "\n") {
  // Each '@' stands for a line end and is replaced below by `eol`, so one template gives LF and
  // CRLF reports; an '@' in an argument would be replaced too. The root's counts stay fixed: a
  // failed run's root still says 0 failures, and only its suite, through `counts`, says 1.
  std::string text =
      std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)") + "@" +
      R"(<testsuites tests="1" failures="0" disabled="0" errors="0" time="1.5" )" +
      R"(timestamp="2026-12-17T10:00:00.000" tool="/x/vesk &quot;1&quot;" name="AllTests">@)" +
      R"(  <testsuite name=")" + std::string(set) + "\" " + std::string(counts) +
      R"( time="1.5" timestamp="2026-12-17T10:00:00.000">@)" + R"(    <testcase name=")" +
      std::string(name) + R"(" status="run" result="completed" time="1.5" classname=")" +
      std::string(set) + "\"" + std::string(inner) + "@  </testsuite>@</testsuites>@";
  std::string with_eol;
  for (char c : text) {
    if (c == '@') {
      with_eol += eol;
    } else {
      with_eol += c;
    }
  }
  return with_eol;
}

constexpr std::string_view kPassed = " />";
constexpr std::string_view kPassedCounts =
    R"(tests="1" failures="0" disabled="0" skipped="0" errors="0")";
constexpr std::string_view kFailedCounts =
    R"(tests="1" failures="1" disabled="0" skipped="0" errors="0")";
// Has CRLF line ends whatever `eol` part() is given. The breaks inside the message are character
// references, which have to survive as they are when the merge drops carriage returns.
const std::string kFailure =
    ">\r\n      <failure message=\"suite/scenarios/trampoline.cpp:24&#x0A;the tool exited 3, "
    "expected 0 &amp; &quot;more&quot;&#x0A;command: vesk list\" type=\"\"><![CDATA[...]]>"
    "</failure>\r\n    </testcase>";

// The reverse of the order in which the sets first appear in the first test's reports, so suites
// ordered by first appearance would fail there.
const std::vector<std::string_view> kSets = {"handoff_integration", "handoff_extended"};

TEST(MergeScenarioReports, OneSuitePerSetInTheGivenOrderWithSummedCountsAndLfOnly) {
  // Kept in named strings because ScenarioReport holds its xml as a view; a temporary from part()
  // would be gone before the merge reads it.
  const std::string windows_failed =
      part("handoff_integration", "b", kFailure, kFailedCounts, "\r\n");
  const std::string passed_a = part("handoff_integration", "a", kPassed, kPassedCounts);
  const std::string passed_x = part("handoff_extended", "x", kPassed, kPassedCounts);
  // Runs end in any order; the reports come in table order, sets mixed.
  const std::vector<ScenarioReport> reports = {
      {"handoff_extended", "x", passed_x, std::nullopt, 1.5},
      {"handoff_integration", "a", passed_a, std::nullopt, 1.5},
      {"handoff_integration", "b", windows_failed, std::nullopt, 1.5},
      {"handoff_extended", "y", "", "timed out after 300 s", 300},
      {"handoff_extended", "z", "", std::nullopt, 0},
  };
  std::string problem;
  // The reports name a tool themselves, and that name wins over the argument.
  const auto merged = check_command::merge_scenario_reports(kSets, reports, "unused", problem);
  ASSERT_TRUE(merged) << problem;
  EXPECT_EQ(merged->find('\r'), std::string::npos) << *merged;
  // The totals cover runs with and without a report: three of 1.5 s and one of 300 s make 304.500.
  // The two failures are b, read from its report, and y, made from its failure text; z was not run
  // and adds to the tests but not to the failures.
  EXPECT_EQ(merged->substr(0, merged->find('\n', merged->find("<testsuites"))),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuites tests=\"5\" failures=\"2\" disabled=\"0\" errors=\"0\" time=\"304.500\" "
            "timestamp=\"2026-12-17T10:00:00.000\" tool=\"/x/vesk &quot;1&quot;\" "
            "name=\"AllTests\">");
  const std::vector<std::string> in_order = {
      "<testsuite name=\"handoff_integration\" tests=\"2\" failures=\"1\" disabled=\"0\" "
      "errors=\"0\" skipped=\"0\" time=\"3.000\"",
      "<testcase name=\"a\"",
      "<testcase name=\"b\"",
      "<failure message=\"suite/scenarios/trampoline.cpp:24&#x0A;",
      "</testsuite>",
      "<testsuite name=\"handoff_extended\" tests=\"3\" failures=\"1\" disabled=\"0\" "
      "errors=\"0\" skipped=\"1\" time=\"301.500\"",
      "<testcase name=\"x\"",
      "<testcase name=\"y\"",
      "<failure message=\"timed out after 300 s\"",
      "<testcase name=\"z\"",
      "<skipped message=\"not run\" />",
      "</testsuite>\n</testsuites>\n",
  };
  // Each search starts where the last match ended, so the pieces have to come in this order, and a
  // repeated one, such as a suite's end tag, needs a match of its own.
  std::size_t at = 0;
  for (const std::string& piece : in_order) {
    const std::size_t found = merged->find(piece, at);
    ASSERT_NE(found, std::string::npos) << "'" << piece << "' after " << at << " in\n" << *merged;
    at = found + piece.size();
  }
  EXPECT_EQ(merged->find("<testsuites", merged->find("<testsuites") + 1), std::string::npos);
}

// What the merge writes itself carries no character that XML cannot.
TEST(MergeScenarioReports, MadeTestCasesAndTheToolAreEscaped) {
  // No run wrote a report here, so the root's tool has to come from the argument. The two control
  // bytes before [0m become one '?' each, while [0m itself is plain text and stays.
  const std::vector<ScenarioReport> reports = {
      {"handoff_integration", "a", "", std::string("cannot run \"x\" <&>\x01\x1b[0m"), 0}};
  std::string problem;
  const auto merged =
      check_command::merge_scenario_reports(kSets, reports, "/t/ve<sk\x02", problem);
  ASSERT_TRUE(merged) << problem;
  EXPECT_NE(merged->find("tool=\"/t/ve&lt;sk?\""), std::string::npos) << *merged;
  EXPECT_NE(merged->find("message=\"cannot run &quot;x&quot; &lt;&amp;&gt;??[0m\""),
            std::string::npos)
      << *merged;
  for (char c : *merged) {
    // Without the cast a byte above 0x7F would be negative where char is signed and would pass for
    // a control character.
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
  }
}

// A pair check: the same scenario in two suites, each naming its builds and
// giving its cases its own class name; the root names no tool.
TEST(MergeScenarioReports, PairSuitesNameTheirBuildsAndClassTheirCases) {
  // One report text serves both suites. Its classname is plain handoff_extended, so the class
  // names expected below show that the merge replaces it.
  const std::string passed = part("handoff_extended", "x", kPassed, kPassedCounts);
  const std::vector<check_command::ReportSuite> suites = {
      {"handoff_extended [a/vesk]", "a/vesk", ""},
      {"handoff_extended [a/vesk -> b/<vesk>]", "a/vesk", "b/<vesk>"},
  };
  const std::vector<ScenarioReport> reports = {
      {suites[0].name, "x", passed, std::nullopt, 1.5},
      {suites[1].name, "x", passed, std::nullopt, 1.5},
      {suites[1].name, "y", "", "timed out after 300 s", 300},
  };
  std::string problem;
  const auto merged = check_command::merge_scenario_reports(suites, reports, "", problem);
  ASSERT_TRUE(merged) << problem;
  // Cut at the end of the root's line, since the suites further down do carry tool attributes.
  const std::string root = merged->substr(0, merged->find('\n', merged->find("<testsuites")));
  EXPECT_EQ(root.find("tool="), std::string::npos) << root;
  const std::vector<std::string> in_order = {
      "<testsuite name=\"handoff_extended [a/vesk]\" tests=\"1\"",
      " tool=\"a/vesk\">",
      "<testcase name=\"x\"",
      "classname=\"handoff_extended [a/vesk]\"",
      "<testsuite name=\"handoff_extended [a/vesk -&gt; b/&lt;vesk&gt;]\" tests=\"2\"",
      " tool=\"a/vesk\" copy=\"b/&lt;vesk&gt;\">",
      "classname=\"handoff_extended [a/vesk -&gt; b/&lt;vesk&gt;]\"",
      "<testcase name=\"y\"",
      "classname=\"handoff_extended [a/vesk -&gt; b/&lt;vesk&gt;]\"",
  };
  std::size_t at = 0;
  for (const std::string& piece : in_order) {
    const std::size_t found = merged->find(piece, at);
    ASSERT_NE(found, std::string::npos) << "'" << piece << "' after " << at << " in\n" << *merged;
    at = found + piece.size();
  }
}

TEST(MergeScenarioReports, RefusesATextThatIsNoReportOfOneScenario) {
  // In turn: no markup at all, a root that is never closed, an end tag before its start, an
  // unquoted attribute value, and a suite without counts or a test case.
  for (const char* text : {"x", "<testsuites tests=\"1\">", "</testsuites><testsuites>",
                           "<testsuites tests=1></testsuites>",
                           "<testsuites a=\"1\"><testsuite b=\"1\"></testsuite></testsuites>"}) {
    const std::vector<ScenarioReport> reports = {{"handoff_integration", "a", text, {}, 0}};
    std::string problem;
    EXPECT_FALSE(check_command::merge_scenario_reports(kSets, reports, "t", problem)) << text;
    EXPECT_EQ(problem,
              "the report of handoff_integration.a is no GoogleTest XML report of one scenario")
        << text;
  }
}

TEST(FirstFailureLine, IsTheMessageAfterItsLocation) {
  struct Row {
    std::string xml;
    std::string line;
  };
  // The location line is dropped, and so are a line that says just Failed and empty lines. Without
  // a location the first line is the answer, and a report without a failure gives an empty string.
  // The fourth row has a colon after its drive letter and writes CRLF as two references.
  const Row rows[] = {
      {part("s", "b", kFailure, kFailedCounts), "the tool exited 3, expected 0 & \"more\""},
      {"<failure message=\"no location here&#x0A;second\"", "no location here"},
      {"<failure message=\"a.cpp:3&#x0A;Failed&#x0A;the perch was taken\"", "the perch was taken"},
      {"<failure message=\"C:\\kit\\a.cpp:7&#x0D;&#x0A;&#x0A;on Windows\"", "on Windows"},
      {part("s", "a", kPassed, kPassedCounts), ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(check_command::first_failure_line(row.xml), row.line) << row.xml;
}

}  // namespace
