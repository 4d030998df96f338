/*
 * Reads the environment anew on each call and derives the tool's directories from it. The perches
 * lie below the data directory, which has its own variable and otherwise falls back to the home
 * directory. For these directories an empty variable counts as unset.
 */
#include "settings.h"

#include <cstdlib>

#include "handoff/contract.h"
#include "output.h"

namespace tool {

std::optional<std::string> env_var(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

bool switch_on(std::string_view name) {
  // An unset variable gives nullopt, which never equals the text, so the switch is off.
  return env_var(name) == handoff::kSwitchOn;
}

std::filesystem::path home_dir() {
  for (const char* name : {"HOME", "USERPROFILE"}) {
    if (auto value = env_var(name); value && !value->empty()) return *value;
  }
  return {};
}

std::filesystem::path kiv_home() {
  if (auto value = env_var(handoff::kKivHome); value && !value->empty()) return *value;
  return home_dir() / handoff::kKivDirName;
}

std::optional<std::string> data_home_problem() {
  // Makes the same choice as kiv_home(): once this variable is set, the home directory is not
  // looked at, so a missing one is no problem.
  if (auto value = env_var(handoff::kKivHome); value && !value->empty()) {
    if (std::filesystem::path(*value).is_absolute()) return std::nullopt;
    std::string problem(handoff::kKivHome);
    problem += " must be an absolute path, not '" + printable(*value) + "'";
    return problem;
  }
  const std::filesystem::path home = home_dir();
  if (home.empty()) {
    return "no home directory: set HOME (or USERPROFILE) or " + std::string(handoff::kKivHome);
  }
  if (!home.is_absolute()) {
    return "the home directory must be an absolute path, not '" + printable_path(home) + "'";
  }
  return std::nullopt;
}

std::filesystem::path perches_dir() {
  return kiv_home() / handoff::kPerchesDirName;
}

}  // namespace tool
