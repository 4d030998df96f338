/*
 * Applies GoogleTest's filter rules to the scenario table without running anything. Counting and
 * listing both build "SET.NAME" for each row and ask filter_selects, so they agree on what is
 * selected. They expect a filter that is already qualified, since a bare name doesn't match the
 * full one.
 */
#include "runner/selection.h"

#include <string>

namespace suite {
namespace {

// On a mismatch the last '*' takes one more character and matching resumes after it. For "a*c" and
// "abcc", the star first takes nothing, then "b", then "bc", and the final 'c' matches.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative, with one backtrack point: the last '*'.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  // The text is used up, so what is left of the pattern may only be stars.
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

bool any_pattern_matches(std::string_view patterns, std::string_view name) {
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(':', start);
    if (end == std::string_view::npos) end = patterns.size();
    if (glob_matches(patterns.substr(start, end - start), name)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool filter_selects(std::string_view filter, std::string_view full_name) {
  const std::size_t dash = filter.find('-');
  std::string_view positive = filter.substr(0, dash);
  // "-SET.a" therefore selects everything but SET.a.
  if (positive.empty()) positive = "*";
  if (!any_pattern_matches(positive, full_name)) return false;
  // A negative match outweighs a positive one: "SET.*-SET.a" leaves SET.a out.
  return dash == std::string_view::npos || !any_pattern_matches(filter.substr(dash + 1), full_name);
}

std::size_t count_selected(std::string_view filter, std::span<const ScenarioDescriptor> table) {
  std::size_t selected = 0;
  for (const ScenarioDescriptor& scenario : table) {
    const std::string name = std::string(scenario_set_name()) + '.' + std::string(scenario.name);
    if (filter_selects(filter, name)) ++selected;
  }
  return selected;
}

std::string listing_text(std::string_view filter, std::span<const ScenarioDescriptor> table) {
  const std::string set(scenario_set_name());
  std::string text;
  for (const ScenarioDescriptor& scenario : table) {
    if (!filter_selects(filter, set + '.' + std::string(scenario.name))) continue;
    if (text.empty()) text = set + ".\n";
    text += "  " + std::string(scenario.name) +
            "  # side: " + std::string(side_word(scenario.side)) + "\n";
  }
  return text;
}

}  // namespace suite
