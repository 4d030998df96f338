// Lookup of the tool plugin's install directory in the host's plugin
// manifest (.claude/plugins/installed_plugins.json):
//
//   {"version":2,"plugins":{"kiv@nubrae":[{"installPath":"...", ...}, ...]}}
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace handoff {

// The "installPath" of the first install record of the tool's plugin, or
// nullopt at the first step of that route that does not fit. The text is
// borrowed from `manifest` and lives as long as it. Never throws.
std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest) noexcept;

}  // namespace handoff
