// Lookup of the tool plugin's install directory in the host's plugin
// manifest (.claude/plugins/installed_plugins.json):
//
//   {"version":2,"plugins":{"kiv@nubrae":[{"installPath":"...", ...}, ...]}}
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace handoff {

// The "installPath" of the first install record of the tool's plugin, or
// nullopt at the first step of that route that does not fit. The text is
// borrowed from `manifest` and lives as long as it. Never throws.
std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest) noexcept;

// The manifest that the kit's tests and benchmarks install: one install
// record of the tool's plugin, naming `install_dir` (version label
// "test-bin-b", user scope). The path is written as UTF-8 with JSON's
// escapes, so extract_install_path gives it back whatever it holds; bytes
// that are no UTF-8 (a POSIX name may hold any) become U+FFFD.
std::string plugin_manifest_json(const std::filesystem::path& install_dir);

}  // namespace handoff
