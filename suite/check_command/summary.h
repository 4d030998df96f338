// The check command's words: a line per finished scenario, and the summary
// at the end.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "check_command/outcome.h"

namespace check_command {

// "[ 3/35] passed      handoff_integration.NAME  1.2 s"
std::string progress_line(std::size_t done, std::size_t total, const Outcome& outcome,
                          std::string_view set, std::string_view name);

// The first line of the first failure's message in a GoogleTest XML
// report, after the "file:line" line that starts it; empty when none.
std::string first_failure_line(std::string_view xml);

// Counts by status per set, each failed scenario with its first line, the
// report's path, and the verdict as the last line. In a pair check
// `labels` gives each suite's build or pair ("A", "A -> B"), and a failed
// verdict names those that failed.
std::string summary_text(std::span<const std::string_view> sets,
                         std::span<const Scenario> scenarios, std::span<const Outcome> outcomes,
                         const std::string& junit, std::span<const std::string> labels = {});

}  // namespace check_command
