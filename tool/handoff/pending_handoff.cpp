#include "handoff/pending_handoff.h"

#include <chrono>
#include <iostream>
#include <string>

#include "handoff/contract.h"
#include "handoff/manifest.h"
#include "settings.h"

namespace tool {
namespace {

// How coarse a modification time may be: whole seconds in Windows builds,
// two seconds on FAT. A rewrite within that of the last one may keep it.
constexpr auto kTimestampResolution = std::chrono::seconds(2);

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace

std::optional<std::filesystem::path> HandoffWatch::read_install_dir(
    const std::filesystem::path& manifest) {
  const JsonFileRead read = installation_.read_manifest(manifest);
  if (read.status == JsonFileRead::Status::missing) return std::nullopt;
  if (read.status == JsonFileRead::Status::rejected) {
    if (read.too_large && !told_too_large_) {
      std::cerr << "vesk: ignoring the plugin manifest " << manifest.string() << ": "
                << read.problem << '\n';
      told_too_large_ = true;
    }
    return std::nullopt;
  }
  const auto install_path = handoff::extract_install_path(read.value);
  // A path with NUL in it names no file; cut at the NUL it would name
  // another one.
  if (!install_path || install_path->empty() ||
      install_path->find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return path_from_utf8(*install_path);
}

std::optional<std::filesystem::path> HandoffWatch::look_up() {
  const std::filesystem::path home = home_dir();
  if (home.empty()) return std::nullopt;
  const std::filesystem::path file = home / handoff::kManifestDir / handoff::kManifestFileName;
  const std::optional<platform::FileStamp> stamp = platform::file_stamp(file);
  if (!stamp || stamp != stamp_ || stamp_may_hide_a_rewrite_) {
    const auto reading_began = std::filesystem::file_time_type::clock::now();
    install_dir_ = read_install_dir(file);
    stamp_ = stamp;
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(file, error);
    stamp_may_hide_a_rewrite_ = stamp && (error || reading_began - modified < kTimestampResolution);
  }
  if (!install_dir_) return std::nullopt;

  const std::filesystem::path candidate = *install_dir_ / handoff::kToolFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(candidate, error)) return std::nullopt;
  if (installation_.is_running_copy(candidate)) return std::nullopt;
  return candidate;
}

}  // namespace tool
