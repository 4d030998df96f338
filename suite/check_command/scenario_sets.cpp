/*
 * Locates a set's executable on disk and picks apart text such an executable has printed; no
 * process is started here. A listing goes through listed_scenarios, and runs_as_pair then judges
 * each entry by its side, while refusal_of works on stderr text instead. None of them keeps state
 * between calls.
 */
#include "check_command/scenario_sets.h"

#include <system_error>

namespace check_command {

#ifdef _WIN32
constexpr std::string_view kExeSuffix = ".exe";
#else
constexpr std::string_view kExeSuffix = "";
#endif

std::optional<std::filesystem::path> find_set_executable(const std::filesystem::path& dir,
                                                         const ScenarioSet& set) {
  for (std::string_view name : {set.installed, set.name}) {
    std::filesystem::path candidate = dir / (std::string(name) + std::string(kExeSuffix));
    std::error_code error;
    // With the error argument, a candidate that is missing or cannot be examined counts as no
    // match instead of throwing.
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

// "SET." starts the set; each scenario is an indented line below it, its
// name the first word, its side after "# side: ".
std::vector<ListedScenario> listed_scenarios(std::string_view listing) {
  constexpr std::string_view kSide = "# side: ";
  std::vector<ListedScenario> scenarios;
  while (!listing.empty()) {
    // A last line without a line end runs to the end of the text; both clamps keep npos out of the
    // arithmetic.
    const std::size_t end = std::min(listing.find('\n'), listing.size());
    std::string_view line = listing.substr(0, end);
    listing.remove_prefix(std::min(end + 1, listing.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with("  ")) continue;
    line.remove_prefix(2);
    // "  Moves  # side: copy" gives the name "Moves" and the side "copy".
    const std::string_view name = line.substr(0, line.find_first_of(" \t"));
    if (name.empty()) continue;
    const std::size_t side = line.find(kSide);
    scenarios.push_back({std::string(name), side == std::string_view::npos
                                                ? std::string()
                                                : std::string(line.substr(side + kSide.size()))});
  }
  return scenarios;
}

bool runs_as_pair(const ListedScenario& scenario) {
  return scenario.side != "one-build";
}

// "note\nSET: no tool\n" gives "no tool"; a last line without the prefix is returned whole.
std::string refusal_of(std::string_view set, std::string_view err) {
  while (err.ends_with('\n') || err.ends_with('\r'))
    err.remove_suffix(1);
  std::string_view line =
      err.substr(err.rfind('\n') == std::string_view::npos ? 0 : err.rfind('\n') + 1);
  const std::string prefix = std::string(set) + ": ";
  if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
  return std::string(line);
}

}  // namespace check_command
