#include "extended_scenarios/newer_build.h"

#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "handoff/contract.h"

namespace scenarios {

std::filesystem::path install_newer_build(const std::filesystem::path& dir) {
  // The copy the fixtures install: the tool itself unless a run names
  // another build as the newer one.
  return fixtures::copy_tool_into(dir);
}

std::filesystem::path install_newer_build(const std::filesystem::path& home,
                                          const std::filesystem::path& dir) {
  std::filesystem::path copy = install_newer_build(dir);
  fixtures::write_file(home / handoff::kManifestDir / handoff::kManifestFileName,
                       fixtures::manifest_json(dir));
  return copy;
}

}  // namespace scenarios
