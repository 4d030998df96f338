// Whether a newer copy of the tool is installed: the host's plugin manifest
// names the plugin's install directory, and that directory holds a tool
// executable that is not the running one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bounded_json.h"

namespace tool {

// The manifest names a handful of plugins; anything this large is not one.
inline constexpr JsonLimits kManifestLimits{16 * 1024 * 1024, 64};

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

// Looks for a pending handoff again and again, as a waiting poll does: the
// manifest is read and parsed again only when its size or modification
// time changed, or when the last reading began so soon after the
// modification that a rewrite of the same size could have kept both; the
// install directory is looked at every time, since a copy may arrive there
// after the manifest that names it.
class HandoffWatch {
 public:
  HandoffLookup look_up();

 private:
  struct ManifestStamp {
    std::uintmax_t size;
    std::filesystem::file_time_type modified;
    bool operator==(const ManifestStamp&) const = default;
  };
  struct ManifestReading {
    std::optional<std::filesystem::path> install_dir;
    NoHandoff reason = NoHandoff::none;
  };

  ManifestReading read_manifest(const std::filesystem::path& file);

  std::optional<ManifestStamp> stamp_;
  bool stamp_may_hide_a_rewrite_ = false;
  ManifestReading reading_;
  bool told_too_large_ = false;
};

// One look: a missing, unreadable, oversized or malformed manifest, no
// install record of the plugin, an install path that holds NUL, no
// executable in the install directory, or the running executable itself is
// never a target.
HandoffLookup look_up_handoff();

inline std::optional<std::filesystem::path> pending_handoff_target() {
  return look_up_handoff().target;
}

}  // namespace tool
