#include "check_command/junit_merge.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace check_command {
namespace {

constexpr std::string_view kRootStart = "<testsuites";
constexpr std::string_view kRootEnd = "</testsuites>";

// The counts that a merged root sums; its time is summed too.
constexpr std::array<std::string_view, 5> kCounts = {"tests", "failures", "disabled", "errors",
                                                     "skipped"};

struct Report {
  std::vector<std::pair<std::string, std::string>> attributes;  // of the root, in order
  std::string_view suites;                                      // what the root holds
};

// GoogleTest writes every attribute of the root as name="value", the value
// escaped, so that it holds no quote.
bool read_attributes(std::string_view tag, Report& report) {
  for (;;) {
    while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\n' || tag.front() == '\t'))
      tag.remove_prefix(1);
    if (tag.empty()) return true;
    const std::size_t equals = tag.find("=\"");
    if (equals == std::string_view::npos || equals == 0) return false;
    const std::size_t end = tag.find('"', equals + 2);
    if (end == std::string_view::npos) return false;
    report.attributes.emplace_back(tag.substr(0, equals), tag.substr(equals + 2, end - equals - 2));
    tag.remove_prefix(end + 1);
  }
}

std::optional<Report> read_report(const std::string& text) {
  const std::size_t start = text.find(kRootStart);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t tag_end = text.find('>', start);
  const std::size_t end = text.rfind(kRootEnd);
  if (tag_end == std::string::npos || end == std::string::npos || end < tag_end)
    return std::nullopt;
  Report report;
  const std::string_view all(text);
  if (!read_attributes(all.substr(start + kRootStart.size(), tag_end - start - kRootStart.size()),
                       report))
    return std::nullopt;
  std::string_view suites = all.substr(tag_end + 1, end - tag_end - 1);
  if (suites.starts_with('\n')) suites.remove_prefix(1);
  report.suites = suites;
  return report;
}

bool is_count(std::string_view name) {
  for (std::string_view count : kCounts) {
    if (name == count) return true;
  }
  return false;
}

// The value of `name` in every report, summed.
std::string sum_of(const std::vector<Report>& reports, const std::string& name) {
  long long count = 0;
  double seconds = 0;
  for (const Report& report : reports) {
    for (const auto& [key, value] : report.attributes) {
      if (key != name) continue;
      if (name == "time") {
        seconds += std::strtod(value.c_str(), nullptr);
      } else {
        count += std::strtoll(value.c_str(), nullptr, 10);
      }
    }
  }
  if (name != "time") return std::to_string(count);
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

}  // namespace

std::optional<std::string> merge_junit_reports(std::span<const std::string> reports,
                                               std::string& problem) {
  std::vector<Report> read;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    std::optional<Report> report = read_report(reports[i]);
    if (!report) {
      problem = "report " + std::to_string(i + 1) + " is no GoogleTest XML report";
      return std::nullopt;
    }
    read.push_back(std::move(*report));
  }
  if (read.empty()) {
    problem = "no report to merge";
    return std::nullopt;
  }
  std::string merged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites";
  for (const auto& [name, value] : read.front().attributes) {
    merged +=
        ' ' + name + "=\"" + (is_count(name) || name == "time" ? sum_of(read, name) : value) + '"';
  }
  merged += ">\n";
  for (const Report& report : read)
    merged += report.suites;
  merged += std::string(kRootEnd) + '\n';
  return merged;
}

}  // namespace check_command
