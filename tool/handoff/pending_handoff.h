// Whether a newer copy of the tool is installed: the host's plugin manifest
// names the plugin's install directory, and that directory holds a tool
// executable that is not the running one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "faults/behaviour.h"
#include "output.h"
#include "perches/json_limits.h"
#include "platform/file_stamp.h"

namespace tool {

// The manifest names a handful of plugins; anything this large is not one.
inline constexpr JsonLimits kManifestLimits{16 * 1024 * 1024, 64};

// Looks for a pending handoff, once at start-up or again and again, as a
// waiting poll does: the manifest is read and parsed again only when its
// size or modification time changed, or when the last reading began so soon
// after the modification that a rewrite of the same size could have kept
// both; the install directory is looked at every time, since a copy may
// arrive there after the manifest that names it.
class HandoffWatch {
 public:
  HandoffWatch(const Behaviour& behaviour, Output& out) : behaviour_(behaviour), out_(out) {}

  // The copy to hand off to. A missing, unreadable, oversized or malformed
  // manifest, no install record of the plugin, an install path that holds
  // NUL, no executable in the install directory, or the running executable
  // itself is never one.
  std::optional<std::filesystem::path> look_up();

 private:
  std::optional<std::filesystem::path> read_install_dir(const std::filesystem::path& manifest);

  const Behaviour& behaviour_;
  Output& out_;
  std::optional<platform::FileStamp> stamp_;
  bool stamp_may_hide_a_rewrite_ = false;
  std::optional<std::filesystem::path> install_dir_;
  bool told_too_large_ = false;
};

}  // namespace tool
