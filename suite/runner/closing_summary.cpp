/*
 * Prints a plain-text summary after GoogleTest's own closing output. A listener reduces each
 * selected test to a ScenarioOutcome and gathers these in a RunSummary with the kept directories,
 * the report location and the path of the copy. summary_text then formats that record without
 * consulting GoogleTest and puts the verdict on the last line. add_closing_summary has to be
 * called before RUN_ALL_TESTS.
 */
#include "runner/closing_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "runner/interruption.h"
#include "runner/named_tool.h"
#include "runner/registry.h"

namespace suite {
namespace {

std::size_t count(const RunSummary& summary, ScenarioOutcome::Status status) {
  std::size_t n = 0;
  for (const ScenarioOutcome& scenario : summary.scenarios)
    n += scenario.status == status ? 1 : 0;
  return n;
}

std::string scenarios(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " scenario" : " scenarios");
}

// Any failure decides the verdict, and its total includes ignored scenarios: with 3 passed, 1
// failed and 1 ignored it reads "FAILED, 1 of 5 scenarios failed, 1 ignored". A run with nothing
// but ignored scenarios still reads PASSED, with 0 passed.
std::string verdict(const RunSummary& summary) {
  using Status = ScenarioOutcome::Status;
  const std::size_t failed = count(summary, Status::failed);
  const std::size_t ignored = count(summary, Status::ignored);
  const std::string ignored_text = ignored ? ", " + std::to_string(ignored) + " ignored" : "";
  if (failed > 0) {
    return summary.set + ": FAILED, " + std::to_string(failed) + " of " +
           scenarios(summary.scenarios.size()) + " failed" + ignored_text;
  }
  if (summary.scenarios.empty()) return summary.set + ": PASSED, no scenario was selected";
  return summary.set + ": PASSED, " + scenarios(count(summary, Status::passed)) + " passed" +
         ignored_text;
}

ScenarioOutcome outcome_of(const testing::TestInfo& test) {
  const testing::TestResult& result = *test.result();
  ScenarioOutcome outcome{test.name(), ScenarioOutcome::Status::passed, {}};
  if (result.Skipped()) outcome.status = ScenarioOutcome::Status::ignored;
  if (!result.Failed()) return outcome;
  outcome.status = ScenarioOutcome::Status::failed;
  // A result can also hold parts that did not fail, such as skips, so the loop looks for the first
  // failing one.
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (part.failed()) {
      outcome.first_failure = first_message_line(part.message());
      break;
    }
  }
  return outcome;
}

class ClosingSummary : public testing::EmptyTestEventListener {
 public:
  // Both pointers may be null and are not owned; what they point to must still be alive when
  // OnTestProgramEnd runs.
  ClosingSummary(bool keep_dirs, NamedTool* tool, NamedTool* copy)
      : keep_dirs_(keep_dirs), tool_(tool), copy_(copy) {}

  // GoogleTest calls the listeners' ends in reverse order: an appended one
  // ends after its printer and its XML report.
  void OnTestProgramEnd(const testing::UnitTest& unit) override {
    // Runs before the summary is built, because kept_dirs() is read there and should already know
    // of these directories.
    for (NamedTool* build : {tool_, copy_}) {
      if (keep_dirs_ && unit.failed_test_count() > 0 && build != nullptr &&
          !build->staging_dir().empty()) {
        build->keep_copy();
        fixtures::report_kept_dir(build->copy_owner(), build->staging_dir());
      }
    }
    RunSummary summary{std::string(scenario_set_name()),
                       {},
                       fixtures::kept_dirs(),
                       report_location(GTEST_FLAG_GET(output)),
                       {}};
    if (copy_ != nullptr) summary.copy = copy_->named().string();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
      const testing::TestSuite& suite = *unit.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const testing::TestInfo& test = *suite.GetTestInfo(t);
        // Tests excluded by the filter have no outcome and stay out of the totals.
        if (test.should_run()) summary.scenarios.push_back(outcome_of(test));
      }
    }
    // Flushing stderr first keeps earlier diagnostics ahead of the summary when both streams share
    // a terminal.
    std::fflush(stderr);
    std::fputs(summary_text(summary).c_str(), stdout);
    std::fflush(stdout);
  }

 private:
  bool keep_dirs_;
  NamedTool* tool_;
  NamedTool* copy_;
};

}  // namespace

// Skips blank lines and GoogleTest's bare "Failed" heading. For "Failed\nopen: denied" the first
// pass ends at 6, start moves to 7, and "open: denied" is returned. A message with no other text
// gives an empty string.
std::string first_message_line(const std::string& message) {
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    const std::string line = message.substr(start, end - start);
    if (!line.empty() && line != "Failed") return line;
    start = end + 1;
  }
  return "";
}

std::string report_location(const std::string& output_flag) {
  namespace fs = std::filesystem;
  if (output_flag.rfind("xml", 0) != 0) return "";
  // Four is the length of "xml:", so "xml:out/r.xml" gives "out/r.xml", while "xml" and "xml:"
  // fall back to the default name. The path is therefore never empty when back() is called below.
  std::string path = output_flag.size() > 4 ? output_flag.substr(4) : "test_detail.xml";
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::path(path), error);
  // If the path cannot be made absolute, it is shown as given in the flag.
  if (!error) path = absolute.string();
  if (path.back() == '/' || path.back() == '\\')
    return "XML reports: in " + path + ", named after the executable";
  return "XML report: " + path;
}

std::string summary_text(const RunSummary& summary) {
  using Status = ScenarioOutcome::Status;
  std::string text = "\nSummary of " + summary.set + ": " +
                     std::to_string(count(summary, Status::passed)) + " passed, " +
                     std::to_string(count(summary, Status::failed)) + " failed, " +
                     std::to_string(count(summary, Status::ignored)) + " ignored\n";
  for (const ScenarioOutcome& scenario : summary.scenarios) {
    if (scenario.status == Status::failed)
      text += "  failed " + scenario.name + ": " + scenario.first_failure + "\n";
  }
  for (const fixtures::KeptDir& dir : summary.kept)
    text += "  kept for " + dir.owner + ": " + dir.path.string() + "\n";
  if (!summary.copy.empty()) text += "  newer copy installed: " + summary.copy + "\n";
  if (!summary.report.empty()) text += "  " + summary.report + "\n";
  return text + verdict(summary) + "\n";
}

void add_closing_summary(bool keep_dirs, NamedTool* tool, NamedTool* copy) {
  // Append hands the listener to GoogleTest, which deletes it.
  testing::UnitTest::GetInstance()->listeners().Append(new ClosingSummary(keep_dirs, tool, copy));
}

}  // namespace suite
