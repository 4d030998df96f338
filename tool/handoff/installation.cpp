/*
 * Answers from the real system, reading the manifest within its limits and comparing a candidate
 * with the running executable.
 */
#include "handoff/installation.h"

#include "handoff/same_file.h"
#include "platform/current_executable.h"

namespace tool {

JsonFileRead SystemInstallation::read_manifest(const std::filesystem::path& file) {
  return read_json_file(file, kManifestLimits);
}

bool SystemInstallation::is_running_copy(const std::filesystem::path& candidate) {
  std::error_code error;
  const std::filesystem::path self = platform::current_executable(error);
  // With its own path unknown, every candidate counts as the running copy, so none is handed off
  // to.
  return error || handoff::is_same_file(candidate, self);
}

}  // namespace tool
