// What a look for a newer copy asks of the system: the plugin manifest's
// contents, and whether a candidate is the running executable itself.
// SystemInstallation answers as the system does; the deliberate faults
// decorate it (faults/faulty_installation.h).
#pragma once

#include <filesystem>

#include "perches/bounded_json.h"
#include "perches/json_limits.h"

namespace tool {

// The manifest names a handful of plugins; anything this large is not one.
inline constexpr JsonLimits kManifestLimits{16 * 1024 * 1024, 64};

class Installation {
 public:
  virtual ~Installation() = default;

  // The manifest at `file`, read within kManifestLimits.
  virtual JsonFileRead read_manifest(const std::filesystem::path& file) = 0;

  // Whether `candidate` is this very executable, or cannot be told apart
  // from it: never a copy to hand off to.
  virtual bool is_running_copy(const std::filesystem::path& candidate) = 0;
};

class SystemInstallation final : public Installation {
 public:
  JsonFileRead read_manifest(const std::filesystem::path& file) override;
  bool is_running_copy(const std::filesystem::path& candidate) override;
};

}  // namespace tool
