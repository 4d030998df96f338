// One JUnit report made of the GoogleTest XML reports of several scenario
// sets: their test suites, in order, under one root whose counts and time
// are the sums of theirs and whose other attributes (the tool that was
// checked, the start) are the first report's.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace check_command {

// nullopt, and `problem` says why, when a text is no GoogleTest XML report.
std::optional<std::string> merge_junit_reports(std::span<const std::string> reports,
                                               std::string& problem);

}  // namespace check_command
