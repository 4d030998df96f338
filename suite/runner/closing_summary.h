// The last lines of a scenario executable's output, after GoogleTest's own:
// how many scenarios passed, failed and were ignored, each failed scenario
// with the first line of its message, the directories kept for inspection
// by owner, where the XML report is, and one plain verdict line.
#pragma once

#include <string>
#include <vector>

#include "fixtures/kept_dirs.h"

namespace suite {

class NamedTool;

struct ScenarioOutcome {
  std::string name;
  enum class Status { passed, failed, ignored } status;
  std::string first_failure;  // of a failed scenario
};

struct RunSummary {
  std::string set;  // the executable's scenario set
  std::vector<ScenarioOutcome> scenarios;
  std::vector<fixtures::KeptDir> kept;
  std::string report;  // "XML report: PATH", or empty without one
  std::string copy;    // the --copy file the scenarios installed; empty: the tool itself
};

// The summary's text, ending with the verdict line and a line break.
std::string summary_text(const RunSummary& summary);

// The first line of a failure's message that says something: GoogleTest
// heads a failure of ADD_FAILURE with "Failed".
std::string first_message_line(const std::string& message);

// Where --gtest_output asks for a report: "XML report: PATH" (absolute),
// "XML reports: in DIR, named after the executable", or empty.
std::string report_location(const std::string& output_flag);

// Appends the summary to GoogleTest's listeners. Under `keep_dirs` a run
// with a failed scenario also keeps the staged copies of `tool` and `copy`
// (the --tool and --copy files; null when not named), which the failure
// reports' commands run and the scenarios installed; the summary names
// `copy`.
void add_closing_summary(bool keep_dirs, NamedTool* tool, NamedTool* copy);

}  // namespace suite
