/*
 * Turns a failed check into a GoogleTest failure at the caller's source location, then throws
 * ScenarioAborted so that nothing after the check runs. check_step and fail_comparison only build
 * the text; both report through fail, so neither returns once a check has failed.
 */
#include "check.h"

#include <gtest/gtest.h>

namespace suite {

void fail(std::string_view message, std::source_location where) {
  // Recorded before the throw because ScenarioAborted is built without the message or the
  // location.
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message;
  throw ScenarioAborted{};
}

void check_step(const std::error_code& error, std::string_view step, std::source_location where) {
  if (!error) return;
  if (step.empty()) fail(error.message(), where);
  fail(std::string(step) + ": " + error.message(), where);
}

std::string describe(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

void fail_comparison(std::string_view relation, const std::string& left, const std::string& right,
                     std::string_view message, std::source_location where) {
  std::string report = "assertion `left " + std::string(relation) + " right` failed";
  if (!message.empty()) report += ": " + std::string(message);
  report += "\n  left: " + left + "\n right: " + right;
  fail(report, where);
}

}  // namespace suite
