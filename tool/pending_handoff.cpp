#include "pending_handoff.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "environment.h"
#include "handoff/contract.h"
#include "handoff/manifest.h"
#include "handoff/same_file.h"
#include "self_exe.h"

namespace tool {
namespace {

std::optional<std::string> read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace

std::optional<std::filesystem::path> pending_handoff_target() {
  const std::filesystem::path home = home_dir();
  if (home.empty()) return std::nullopt;
  const auto text = read_text(home / handoff::kManifestDir / handoff::kManifestFileName);
  if (!text) return std::nullopt;
  const auto manifest = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  const auto install_path = handoff::extract_install_path(manifest);
  if (!install_path || install_path->empty()) return std::nullopt;

  const std::filesystem::path candidate = path_from_utf8(*install_path) / handoff::kToolFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(candidate, error)) return std::nullopt;
  const std::filesystem::path self = current_executable(error);
  if (error || handoff::is_same_file(candidate, self)) return std::nullopt;
  return candidate;
}

}  // namespace tool
