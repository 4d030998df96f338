// What became of one selected scenario, and the words the check command
// reports it with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace check_command {

enum class Status : std::uint8_t { passed, failed, timed_out, skipped, not_run, interrupted };

inline constexpr std::array<std::string_view, 6> kStatusWords = {
    "passed", "failed", "timed out", "skipped", "not run", "interrupted"};

inline std::string_view status_word(Status status) {
  return kStatusWords[static_cast<std::size_t>(status)];
}

struct Scenario {
  std::size_t set = 0;  // index into the sets that run
  std::string name;
};

struct Outcome {
  Status status = Status::not_run;
  double seconds = 0;
  std::string xml;      // the run's GoogleTest report; empty when none
  std::string failure;  // its first line, for the summary; empty unless it failed
  // Without a report: the failure the JUnit report gives.
  std::optional<std::string> failure_without_report;
};

}  // namespace check_command
