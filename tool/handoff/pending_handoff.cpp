#include "handoff/pending_handoff.h"

#include <chrono>
#include <iostream>
#include <string>

#include "handoff/contract.h"
#include "handoff/manifest.h"
#include "output.h"
#include "settings.h"
#include "text/control_characters.h"

namespace tool {
namespace {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// Why `install_path` names no copy to hand off to, or nullopt. Relative,
// it would name a copy in whatever directory the user stands in; a NUL
// would cut it short to name another file; a line break or an escape
// sequence, printed in the trampoline's marker, would forge a line of
// output or reach the terminal.
std::optional<std::string> install_path_problem(std::string_view install_path) {
  if (text::holds_control_character(install_path)) return "it holds a control character";
  if (!path_from_utf8(install_path).is_absolute()) return "it is not an absolute path";
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> HandoffWatch::read_install_dir(
    const std::filesystem::path& manifest) {
  const JsonFileRead read = installation_.read_manifest(manifest);
  if (read.status == JsonFileRead::Status::missing) return std::nullopt;
  if (read.status == JsonFileRead::Status::rejected) {
    if (read.too_large && !told_too_large_) {
      std::cerr << "vesk: ignoring the plugin manifest " << printable_path(manifest) << ": "
                << read.problem << '\n';
      told_too_large_ = true;
    }
    return std::nullopt;
  }
  const auto install_path = handoff::extract_install_path(read.value);
  if (!install_path || install_path->empty()) return std::nullopt;
  if (const auto problem = install_path_problem(*install_path)) {
    // Not quoted: markers are found as substrings, and the path's text
    // could hold one.
    if (!told_unusable_path_) {
      std::cerr << "vesk: ignoring the install path in the plugin manifest "
                << printable_path(manifest) << ": " << *problem << '\n';
      told_unusable_path_ = true;
    }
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
    stamp_may_hide_a_rewrite_ =
        stamp && (error || reading_began - modified < platform::kModificationTimeResolution);
  }
  if (!install_dir_) return std::nullopt;

  const std::filesystem::path candidate = *install_dir_ / handoff::kToolFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(candidate, error)) return std::nullopt;
  if (installation_.is_running_copy(candidate)) return std::nullopt;
  return candidate;
}

}  // namespace tool
