/*
 * Builds the child's environment as a list: first the inherited entries that no addition replaces,
 * in their order, then the additions.
 */
#include "platform/child_environment.h"

#include <algorithm>
#include <string_view>

extern char** environ;

namespace platform {
namespace {

std::string_view variable_name(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

}  // namespace

std::vector<std::string> child_environment(const EnvAdditions& additions) {
  const auto added_from = [&](std::size_t first, std::string_view name) {
    return std::any_of(additions.begin() + first, additions.end(),
                       [&](const auto& addition) { return addition.first == name; });
  };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!added_from(0, variable_name(*entry))) entries.emplace_back(*entry);
  }
  for (std::size_t i = 0; i < additions.size(); ++i) {
    // Skipped when a later addition has the same name: A=1, B=2, A=3 yields B=2, then A=3.
    if (!added_from(i + 1, additions[i].first)) {
      entries.push_back(additions[i].first + '=' + additions[i].second);
    }
  }
  return entries;
}

}  // namespace platform
