/*
 * Turns outcomes into the text a user reads, returning strings and printing nothing itself. While
 * scenarios run, each finished one gets a progress_line, and a failed one can take its reason from
 * its report through first_failure_line. At the end, summary_text reads the stored outcomes,
 * tallies them per set and overall, and derives the verdict from the overall tally. It relies on
 * scenarios and outcomes being parallel, and on each scenario's set being an index into the sets.
 */
#include "check_command/summary.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "check_command/junit_merge.h"

namespace check_command {
namespace {

// "suite/scenarios/trampoline.cpp:24", as GoogleTest starts a message.
bool is_location(std::string_view line) {
  // The last colon is used, so a drive letter's colon does not matter. Text that ends in the colon
  // is refused first, because all_of over no characters would be true.
  const std::size_t colon = line.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == line.size()) return false;
  return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(colon) + 1, line.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string duration_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

std::string progress_line(std::size_t done, std::size_t total, const Outcome& outcome,
                          std::string_view set, std::string_view name) {
  const std::string total_text = std::to_string(total);
  std::string done_text = std::to_string(done);
  // Pads the count to the total's width so that the lines align: 3 of 35 becomes " 3". The min
  // stops the unsigned subtraction from wrapping should the count have more digits than the total.
  done_text.insert(0, total_text.size() - std::min(total_text.size(), done_text.size()), ' ');
  std::string word(status_word(outcome.status));
  word.resize(12, ' ');  // the longest, "interrupted", and a space
  return "[" + done_text + "/" + total_text + "] " + word + std::string(set) + "." +
         std::string(name) + "  " + duration_text(outcome.seconds) + "\n";
}

std::string first_failure_line(std::string_view xml) {
  constexpr std::string_view kStart = "<failure message=\"";
  const std::size_t start = xml.find(kStart);
  if (start == std::string_view::npos) return {};
  // The closing quote is sought before unescaping: a quote inside the attribute is still escaped
  // here and cannot end it early.
  const std::size_t end = xml.find('"', start + kStart.size());
  if (end == std::string_view::npos) return {};
  const std::string message =
      xml_unescaped(xml.substr(start + kStart.size(), end - start - kStart.size()));
  std::string_view rest(message);
  // Cleared by whichever line is skipped first, so a location is dropped only at the very start.
  // "a.cpp:24\nFailed\nport is :80" gives "port is :80", although that line also looks like a
  // location.
  bool first = true;
  while (!rest.empty()) {
    const std::size_t line_end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, line_end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    rest.remove_prefix(std::min(line_end + 1, rest.size()));
    // GoogleTest's FAIL() and ADD_FAILURE() say "Failed" before the message.
    if (line.empty() || line == "Failed" || (first && is_location(line))) {
      first = false;
      continue;
    }
    return std::string(line);
  }
  return {};
}

std::string summary_text(std::span<const std::string_view> sets,
                         std::span<const Scenario> scenarios, std::span<const Outcome> outcomes,
                         const std::string& junit, std::span<const std::string> labels) {
  std::string text = "\n";
  std::array<std::size_t, kStatusWords.size()> all{};
  for (std::size_t s = 0; s < sets.size(); ++s) {
    // Counted afresh for each set, while `all` runs on across the sets and feeds the verdict.
    std::array<std::size_t, kStatusWords.size()> counts{};
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
      if (scenarios[i].set != s) continue;
      // The status's value is the index here and into kStatusWords below, so the words must stay
      // in the enum's order.
      ++counts[static_cast<std::size_t>(outcomes[i].status)];
      ++all[static_cast<std::size_t>(outcomes[i].status)];
    }
    text += std::string(sets[s]) + ":";
    for (std::size_t k = 0; k < counts.size(); ++k) {
      // Other statuses are shown even at zero; this one appears only when a run was interrupted.
      if (static_cast<Status>(k) == Status::interrupted && counts[k] == 0) continue;
      text +=
          (k == 0 ? " " : ", ") + std::to_string(counts[k]) + " " + std::string(kStatusWords[k]);
    }
    text += "\n";
  }
  bool any_failed = false;
  // Views into the strings of `labels`, which outlive this call. Without labels it stays empty,
  // and the verdict names no build.
  std::vector<std::string_view> failed_labels;  // in the suites' order, each once
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    const Status status = outcomes[i].status;
    if (status != Status::failed && status != Status::timed_out) continue;
    if (!any_failed) text += "Failed:\n";
    any_failed = true;
    if (scenarios[i].set < labels.size()) {
      const std::string_view label = labels[scenarios[i].set];
      if (std::find(failed_labels.begin(), failed_labels.end(), label) == failed_labels.end())
        failed_labels.push_back(label);
    }
    text += "  " + std::string(sets[scenarios[i].set]) + "." + scenarios[i].name + ": " +
            outcomes[i].failure + "\n";
  }
  text += "JUnit report: " + junit + "\n";
  // A timeout counts as a failure: 2 failed and 1 timed out of 35 reads "3 of 35 scenarios
  // failed".
  const std::size_t failed = all[static_cast<std::size_t>(Status::failed)] +
                             all[static_cast<std::size_t>(Status::timed_out)];
  const std::size_t not_run = all[static_cast<std::size_t>(Status::not_run)];
  if (failed == 0) {
    text += "vesk-handoff-check: PASSED: no scenario failed (" +
            std::to_string(all[static_cast<std::size_t>(Status::passed)]) + " passed, " +
            std::to_string(all[static_cast<std::size_t>(Status::skipped)]) + " skipped)\n";
  } else {
    // The first label brings the heading and later ones a comma: "; failing: A, A -> B".
    std::string failing;
    for (const std::string_view label : failed_labels)
      failing += (failing.empty() ? "; failing: " : ", ") + std::string(label);
    text += "vesk-handoff-check: FAILED: " + std::to_string(failed) + " of " +
            std::to_string(scenarios.size()) + " scenarios failed" +
            (not_run == 0 ? "" : ", " + std::to_string(not_run) + " not run") + failing + "\n";
  }
  return text;
}

}  // namespace check_command
