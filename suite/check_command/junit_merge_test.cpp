#include "check_command/junit_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two reports as GoogleTest writes them, trimmed to a test case each.
const std::string kTwenty = R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="20" failures="1" disabled="0" errors="0" time="6.25" timestamp="2026-12-17T10:00:00.000" tool="/x/vesk &quot;1&quot;" name="AllTests">
  <testsuite name="handoff_integration" tests="20" failures="1" disabled="0" skipped="1" errors="0" time="6.25">
    <testcase name="a" status="run" result="completed" time="1" classname="handoff_integration" />
  </testsuite>
</testsuites>
)";
const std::string kExtended = R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="15" failures="0" disabled="0" errors="1" time="18.5" timestamp="2026-12-17T10:00:07.000" tool="/x/vesk &quot;1&quot;" name="AllTests">
  <testsuite name="handoff_extended" tests="15" failures="0" disabled="0" skipped="0" errors="1" time="18.5">
    <testcase name="b" status="run" result="completed" time="2" classname="handoff_extended" />
  </testsuite>
</testsuites>
)";

TEST(MergeJunitReports, SumsTheCountsAndKeepsTheFirstRootsOtherAttributes) {
  std::string problem;
  const std::vector<std::string> reports = {kTwenty, kExtended};
  const auto merged = check_command::merge_junit_reports(reports, problem);
  ASSERT_TRUE(merged) << problem;
  EXPECT_EQ(merged->substr(0, merged->find('\n', merged->find("<testsuites"))),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuites tests=\"35\" failures=\"1\" disabled=\"0\" errors=\"1\" time=\"24.750\" "
            "timestamp=\"2026-12-17T10:00:00.000\" tool=\"/x/vesk &quot;1&quot;\" "
            "name=\"AllTests\">");
  const auto twenty = merged->find("<testsuite name=\"handoff_integration\"");
  const auto extended = merged->find("<testsuite name=\"handoff_extended\"");
  ASSERT_NE(twenty, std::string::npos) << *merged;
  ASSERT_NE(extended, std::string::npos) << *merged;
  EXPECT_LT(twenty, extended);
  EXPECT_NE(merged->find("classname=\"handoff_extended\" />\n  </testsuite>\n</testsuites>\n"),
            std::string::npos)
      << *merged;
  EXPECT_EQ(merged->find("<testsuites", merged->find("<testsuites") + 1), std::string::npos)
      << *merged;
}

TEST(MergeJunitReports, RefusesATextThatIsNoReport) {
  for (const char* text : {"", "<testsuites tests=\"1\">", "</testsuites><testsuites>",
                           "<testsuites tests=1></testsuites>"}) {
    std::string problem;
    const std::vector<std::string> reports = {kTwenty, text};
    EXPECT_FALSE(check_command::merge_junit_reports(reports, problem)) << text;
    EXPECT_EQ(problem, "report 2 is no GoogleTest XML report") << text;
  }
}

}  // namespace
