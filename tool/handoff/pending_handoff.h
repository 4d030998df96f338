// Whether a newer copy of the tool is installed: the host's plugin manifest
// names the plugin's install directory, and that directory holds a tool
// executable that is not the running one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "handoff/installation.h"
#include "platform/file_stamp.h"

namespace tool {

// Looks for a pending handoff, once at start-up or again and again, as a
// waiting poll does: the manifest is read and parsed again only when its
// size or modification time changed, or when the last reading began so soon
// after the modification that a rewrite of the same size could have kept
// both; the install directory is looked at every time, since a copy may
// arrive there after the manifest that names it.
class HandoffWatch {
 public:
  explicit HandoffWatch(Installation& installation) : installation_(installation) {}

  // The copy to hand off to. A missing, unreadable, oversized or malformed
  // manifest, no install record of the plugin, an install path that is not
  // absolute or holds a control character (NUL included; said once on
  // stderr), no executable in the install directory, or the running
  // executable itself is never one.
  std::optional<std::filesystem::path> look_up();

 private:
  std::optional<std::filesystem::path> read_install_dir(const std::filesystem::path& manifest);

  Installation& installation_;
  std::optional<platform::FileStamp> stamp_;
  bool stamp_may_hide_a_rewrite_ = false;
  std::optional<std::filesystem::path> install_dir_;
  bool told_too_large_ = false;
  bool told_unusable_path_ = false;
};

}  // namespace tool
