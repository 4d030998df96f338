#include "pending_handoff.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "environment.h"
#include "faults.h"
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

HandoffLookup look_up_handoff() {
  const std::filesystem::path home = home_dir();
  if (home.empty()) return {std::nullopt, NoHandoff::no_home};
  const auto text = read_text(home / handoff::kManifestDir / handoff::kManifestFileName);
  if (!text) return {std::nullopt, NoHandoff::missing_manifest};
  const auto manifest = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded()) return {std::nullopt, NoHandoff::malformed_manifest};
  const auto install_path = handoff::extract_install_path(manifest);
  if (!install_path || install_path->empty()) return {std::nullopt, NoHandoff::no_install_record};

  const std::filesystem::path candidate = path_from_utf8(*install_path) / handoff::kToolFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(candidate, error)) {
    return {std::nullopt, NoHandoff::no_tool_in_install_dir};
  }
  const std::filesystem::path self = current_executable(error);
  if (!fault_is(Fault::trampoline_to_self) && (error || handoff::is_same_file(candidate, self))) {
    return {std::nullopt, NoHandoff::running_executable};
  }
  return {candidate, NoHandoff::none};
}

}  // namespace tool
