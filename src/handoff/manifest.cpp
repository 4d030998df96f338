/*
 * Finds a plugin's install path in a parsed manifest, and writes a manifest of the same shape. The
 * lookup descends one member at a time and gives up at the first value of the wrong type. Nothing
 * is copied on the way down, so the result points into the caller's JSON value.
 */
#include "handoff/manifest.h"

#include <nlohmann/json.hpp>

#include "handoff/contract.h"

namespace handoff {
namespace {

// The member `name` of an object, or nullptr for a non-object or a missing member.
const nlohmann::json* member(const nlohmann::json& value, std::string_view name) noexcept {
  if (!value.is_object()) return nullptr;
  const auto& object = *value.get_ptr<const nlohmann::json::object_t*>();
  auto it = object.find(name);
  return it == object.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest) noexcept {
  const nlohmann::json* plugins = member(manifest, "plugins");
  if (!plugins) return std::nullopt;
  const nlohmann::json* records = member(*plugins, kPluginId);
  if (!records || !records->is_array() || records->empty()) return std::nullopt;
  const nlohmann::json* path = member(records->front(), "installPath");
  if (!path) return std::nullopt;
  // get_ptr yields null for a value that is not a string, where a throwing accessor would end the
  // program inside this noexcept function.
  const auto* text = path->get_ptr<const nlohmann::json::string_t*>();
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

std::string plugin_manifest_json(const std::filesystem::path& install_dir) {
  const std::u8string utf8 = install_dir.u8string();
  // Ordered as the host writes its manifest.
  const nlohmann::ordered_json record = {
      {"installPath", std::string(utf8.begin(), utf8.end())},
      {"version", "test-bin-b"},
      {"scope", "user"},
  };
  const nlohmann::ordered_json manifest = {
      {"version", 2},
      {"plugins", {{kPluginId, nlohmann::ordered_json::array({record})}}},
  };
  // Indent -1 keeps the output on one line; the library's default error handler would throw on
  // invalid UTF-8.
  return manifest.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace handoff
