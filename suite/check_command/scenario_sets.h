// The scenario executables beside the check command, and what they say
// without running a scenario: the scenarios a filter selects, and whether
// they would run a tool at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check_command {

struct ScenarioSet {
  std::string_view word;       // --set's value
  std::string_view name;       // GoogleTest's suite name, and the built executable's
  std::string_view installed;  // the executable's name in an install's bin
};

inline constexpr ScenarioSet kScenarioSets[] = {
    {"twenty", "handoff_integration", "vesk-handoff-integration"},
    {"extended", "handoff_extended", "vesk-handoff-extended"},
};

// The set's executable in `dir`, installed name first.
std::optional<std::filesystem::path> find_set_executable(const std::filesystem::path& dir,
                                                         const ScenarioSet& set);

struct ListedScenario {
  std::string name;
  // The side its checks concern, from the listing's "# side: WORD" comment
  // (one-build, copy, running, both); empty when the listing says none.
  std::string side;
};

// The scenarios of a --gtest_list_tests listing, in its order.
std::vector<ListedScenario> listed_scenarios(std::string_view listing);

// Whether a pair of builds runs the scenario: its checks concern the copy
// or the running build. One that says nothing of its side runs too.
bool runs_as_pair(const ListedScenario& scenario);

// What a set's refusal says after "SET: ", from its stderr: its last line.
std::string refusal_of(std::string_view set, std::string_view err);

}  // namespace check_command
