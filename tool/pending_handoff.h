// Whether a newer copy of the tool is installed: the host's plugin manifest
// names the plugin's install directory, and that directory holds a tool
// executable that is not the running one.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tool {

enum class NoHandoff {
  none,  // a target was found
  no_home,
  missing_manifest,
  malformed_manifest,
  no_install_record,
  no_tool_in_install_dir,
  running_executable,
};

struct HandoffLookup {
  std::optional<std::filesystem::path> target;  // the copy to hand off to
  NoHandoff reason = NoHandoff::none;           // why there is none
};

HandoffLookup look_up_handoff();

// The copy to hand off to, or nullopt: a missing, unreadable or malformed
// manifest, no install record of the plugin, no executable in the install
// directory, or the running executable itself is never a target.
inline std::optional<std::filesystem::path> pending_handoff_target() {
  return look_up_handoff().target;
}

}  // namespace tool
