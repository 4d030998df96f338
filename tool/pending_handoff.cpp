/*
 * Finds the copy of the tool to hand off to, going from the home directory to the manifest, the
 * install directory and the running executable, and stops at the first step that fails with its
 * reason. A HandoffWatch keeps the last manifest reading and the file's stamp between calls, while
 * the later steps run afresh each time.
 */
#include "pending_handoff.h"

#include <chrono>
#include <iostream>
#include <string>

#include "environment.h"
#include "faults.h"
#include "handoff/contract.h"
#include "handoff/manifest.h"
#include "handoff/same_file.h"
#include "self_exe.h"

namespace tool {
namespace {

// How coarse a modification time may be: whole seconds in Windows builds,
// two seconds on FAT. A rewrite within that of the last one may keep it.
constexpr auto kTimestampResolution = std::chrono::seconds(2);

std::filesystem::path path_from_utf8(std::string_view text) {
  // The char8_t view makes the path decode the text as UTF-8; plain char would be read in the
  // native narrow encoding on Windows.
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace

HandoffWatch::ManifestReading HandoffWatch::read_manifest(const std::filesystem::path& file) {
  const JsonFileRead read = read_json_file(file, kManifestLimits);
  if (read.status == JsonFileRead::Status::missing)
    return {std::nullopt, NoHandoff::missing_manifest};
  if (read.status == JsonFileRead::Status::rejected) {
    // Told once per watch, or a poll that looks again and again would repeat it.
    if (read.too_large && !told_too_large_) {
      std::cerr << "vesk: ignoring the plugin manifest " << file.string() << ": " << read.problem
                << '\n';
      told_too_large_ = true;
    }
    return {std::nullopt, NoHandoff::malformed_manifest};
  }
  const auto install_path = handoff::extract_install_path(read.value);
  // A path with NUL in it names no file; cut at the NUL it would name
  // another one.
  if (!install_path || install_path->empty() ||
      install_path->find('\0') != std::string_view::npos) {
    return {std::nullopt, NoHandoff::no_install_record};
  }
  return {path_from_utf8(*install_path), NoHandoff::none};
}

HandoffLookup HandoffWatch::look_up() {
  const std::filesystem::path home = home_dir();
  if (home.empty()) return {std::nullopt, NoHandoff::no_home};
  const std::filesystem::path file = home / handoff::kManifestDir / handoff::kManifestFileName;
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  const auto modified =
      error ? std::filesystem::file_time_type() : std::filesystem::last_write_time(file, error);
  // Without both size and time there is no stamp, and the manifest is then read on every look,
  // which also finds the reason to report.
  const std::optional<ManifestStamp> stamp =
      error ? std::nullopt : std::optional(ManifestStamp{size, modified});
  if (!stamp || stamp != stamp_ || stamp_may_hide_a_rewrite_) {
    // Taken before the reading, so that a rewrite during it counts too. With a file modified at
    // second 10, a reading begun at 11.5 is repeated on the next look, and one begun at 12 or
    // later is kept until the stamp changes.
    const auto reading_began = std::filesystem::file_time_type::clock::now();
    reading_ = read_manifest(file);
    stamp_ = stamp;
    stamp_may_hide_a_rewrite_ = stamp && reading_began - stamp->modified < kTimestampResolution;
  }
  if (!reading_.install_dir) return {std::nullopt, reading_.reason};

  const std::filesystem::path candidate = *reading_.install_dir / handoff::kToolFileName;
  if (!std::filesystem::is_regular_file(candidate, error)) {
    return {std::nullopt, NoHandoff::no_tool_in_install_dir};
  }
  const std::filesystem::path self = current_executable(error);
  // When our own path cannot be found, the candidate might be this very executable, so it is
  // refused rather than risk handing off to ourselves. The fault skips both checks.
  if (!fault_is(Fault::trampoline_to_self) && (error || handoff::is_same_file(candidate, self))) {
    return {std::nullopt, NoHandoff::running_executable};
  }
  return {candidate, NoHandoff::none};
}

HandoffLookup look_up_handoff() {
  return HandoffWatch().look_up();
}

}  // namespace tool
