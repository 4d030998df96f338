// The tool's settings, read from its environment: switches, the home and
// data directories, and where the perches are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tool {

std::optional<std::string> env_var(std::string_view name);

// A switch is on when its variable is exactly "1".
bool switch_on(std::string_view name);

// HOME, else USERPROFILE; empty when neither is set.
std::filesystem::path home_dir();

// KIV_HOME, else home/.kiv.
std::filesystem::path kiv_home();

// Why the tool has no usable data directory, or nullopt: KIV_HOME must be
// an absolute path, and without it HOME (or USERPROFILE) must be one; the
// tool would otherwise write into whatever directory it was started in.
std::optional<std::string> data_home_problem();

// The directory that holds every perch: kiv_home()/veskery.
std::filesystem::path perches_dir();

}  // namespace tool
