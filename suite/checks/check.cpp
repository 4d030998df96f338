#include "checks/check.h"

#include <gtest/gtest.h>

#include "checks/xml_text.h"
#include "cli/debug.h"

#include <utility>
#include <vector>

namespace suite {
namespace {

thread_local std::vector<std::pair<std::string, std::string>> notes;

}  // namespace

bool scenario_failed() {
  return testing::Test::HasFailure();
}

void note(std::string_view key, std::string value) {
  for (auto& [k, v] : notes) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  notes.emplace_back(key, std::move(value));
}

void forget_note(std::string_view key) {
  std::erase_if(notes, [&](const auto& entry) { return entry.first == key; });
}

void clear_notes() {
  notes.clear();
}

namespace {

// A value of several lines (a command on Windows) starts on a line of its
// own and keeps its lines under the key, indented further.
std::string indented(const std::string& value) {
  std::string out = value.find('\n') == std::string::npos ? "" : "\n    ";
  for (char c : value) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}

// Back over continuation bytes to the start of the character at `at`.
std::size_t character_start(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    --at;
  return at;
}

std::string cut_said(std::string_view text, std::size_t limit) {
  const std::size_t cut = character_start(text, limit);
  return std::string(text.substr(0, cut)) + " [cut: " + std::to_string(text.size() - cut) +
         " more bytes]";
}

}  // namespace

std::string excerpt(std::string_view text) {
  if (text.size() <= kExcerptBytes) return std::string(text);
  return cut_said(text, kExcerptBytes);
}

// Raw texts (a tool's output in a check's message, paths) reach this point
// undecoded: the report escapes what its XML form cannot hold, and says so.
void fail(std::string_view message, std::source_location where) {
  std::string report(message);
  if (!notes.empty()) report += "\n";
  for (const auto& [key, value] : notes)
    report += "\n  " + key + ": " + indented(value);
  if (report.size() > kReportBytes) report = cut_said(report, kReportBytes);
  bool escaped = false;
  report = xml_safe(report, escaped);
  if (escaped) report += "\n  " + std::string(kXmlEscapesSaid);
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << report;
  throw ScenarioAborted{};
}

void check_step(const std::error_code& error, std::string_view step, std::source_location where) {
  if (!error) return;
  if (step.empty()) fail(error.message(), where);
  fail(std::string(step) + ": " + error.message(), where);
}

std::string describe(std::string_view text) {
  return cli::debug_quoted(text);
}

std::string describe_cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return describe(text);
  const std::size_t cut = character_start(text, limit);
  return describe(text.substr(0, cut)) + " [cut: " + std::to_string(text.size() - cut) +
         " more bytes]";
}

void fail_comparison(std::string_view relation, const std::string& left, const std::string& right,
                     std::string_view message, std::source_location where) {
  std::string report = "assertion `left " + std::string(relation) + " right` failed";
  if (!message.empty()) report += ": " + std::string(message);
  report += "\n  left: " + left + "\n right: " + right;
  fail(report, where);
}

}  // namespace suite
