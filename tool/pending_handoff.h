// Whether a newer copy of the tool is installed: the host's plugin manifest
// names the plugin's install directory, and that directory holds a tool
// executable that is not the running one.
#pragma once

#include <filesystem>
#include <optional>

namespace tool {

// The copy to hand off to, or nullopt: a missing, unreadable or malformed
// manifest, no install record of the plugin, no executable in the install
// directory, or the running executable itself is never a target.
std::optional<std::filesystem::path> pending_handoff_target();

}  // namespace tool
