// The checks that scenario bodies and fixtures use. A failing check records
// its message with GoogleTest and ends the scenario at once by unwinding to
// the scenario's entry, so that every directory the scenario holds is
// released on the way out.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace suite {

// Unwinds a failed scenario to its entry; carries nothing, the failure is
// already recorded.
struct ScenarioAborted {};

[[noreturn]] void fail(std::string_view message,
                       std::source_location where = std::source_location::current());

inline void check(bool condition, std::string_view message,
                  std::source_location where = std::source_location::current()) {
  if (!condition) fail(message, where);
}

// Whether the running scenario has failed so far.
bool scenario_failed();

// A fixture step that the operating system refused: "<step>: <description>",
// or the description alone for a step without text of its own.
void check_step(const std::error_code& error, std::string_view step = {},
                std::source_location where = std::source_location::current());

// Values as the failure reports show them.
std::string describe(std::string_view text);
inline std::string describe(const std::string& text) {
  return describe(std::string_view(text));
}
inline std::string describe(const char* text) {
  return describe(std::string_view(text));
}
inline std::string describe(bool value) {
  return value ? "true" : "false";
}
template <class Int>
requires std::is_integral_v<Int> std::string describe(Int value) {
  return std::to_string(value);
}
template <class T>
std::string describe(const std::optional<T>& value) {
  return value ? "Some(" + describe(*value) + ")" : "None";
}

[[noreturn]] void fail_comparison(std::string_view relation, const std::string& left,
                                  const std::string& right, std::string_view message,
                                  std::source_location where);

template <class L, class R>
void check_eq(const L& left, const R& right, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!(left == right)) fail_comparison("==", describe(left), describe(right), message, where);
}

template <class L, class R>
void check_ne(const L& left, const R& right, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (left == right) fail_comparison("!=", describe(left), describe(right), message, where);
}

// Context that a failure report shows after its message, such as the last
// tool command a scenario ran; one value per key, per scenario thread.
void note(std::string_view key, std::string value);
void forget_note(std::string_view key);
void clear_notes();

// `text` quoted as the reports show values, cut after `limit` bytes (at a
// character boundary) with the cut said, so that a long stream stays
// readable.
std::string describe_cut(std::string_view text, std::size_t limit);

// What a tool wrote, as a check's message quotes it: the whole text up to
// kExcerptBytes, beyond them that much (cut at a character) and the cut
// said, so that a tool that floods its streams cannot flood the report.
inline constexpr std::size_t kExcerptBytes = 2000;
std::string excerpt(std::string_view text);

// The most of a failure report (message and notes) that a failure
// records; beyond it the report is cut, the cut said.
inline constexpr std::size_t kReportBytes = 64 * 1024;

inline bool contains(std::string_view text, std::string_view marker) {
  return text.find(marker) != std::string_view::npos;
}

}  // namespace suite
