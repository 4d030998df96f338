/*
 * Checks extract_install_path on two small parsed manifests: one lists the plugin and yields its
 * installPath, the other lists only another plugin and yields an empty optional, not an error.
 */
#include <nlohmann/json.hpp>

#include "checks/check.h"
#include "handoff/manifest.h"
#include "scenarios/scenarios.h"

namespace scenarios {
namespace {

nlohmann::json parse_or_fail(std::string_view text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    // suite::fail must not return: after the catch there is no value to return.
    suite::fail(error.what());
  }
}

}  // namespace

void extract_from_valid_manifest() {
  const nlohmann::json manifest = parse_or_fail(
      R"({"version":2,"plugins":{"kiv@nubrae":[{"installPath":"/path/to/kiv","version":"1.8.5"}]}})");
  suite::check_eq(handoff::extract_install_path(manifest),
                  std::optional<std::string_view>("/path/to/kiv"));
}

void extract_from_missing_plugin() {
  const nlohmann::json manifest =
      parse_or_fail(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
  suite::check_eq(handoff::extract_install_path(manifest), std::optional<std::string_view>());
}

}  // namespace scenarios
