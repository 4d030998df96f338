/*
 * Passes two questions on to the inner installation, what the manifest holds and whether a
 * candidate is the running copy, and bends the answer for one configured fault. The inner object
 * reads the manifest first; the fault then edits the parsed value, turns the read into a
 * rejection, or writes to a stream and leaves the result alone. The word and flood cases share
 * spoken_, so repeated looks through one object write once.
 */
#include "faults/faulty_installation.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "faults/fault_actions.h"
#include "handoff/contract.h"
#include "platform/current_executable.h"

namespace tool {
namespace {

// A cap for a manifest of a handful of plugins, too small for a user with
// some hundreds of them.
constexpr std::size_t kSmallManifestCap = 64 * 1024;

// Turns the order round in place, so that a reader taking the first record gets the last: A, B, C
// becomes C, B, A. A manifest without a plugins object, or without an array for this plugin, is
// left as it was.
void reverse_install_records(nlohmann::json& manifest) {
  const auto plugins = manifest.find("plugins");
  if (plugins == manifest.end() || !plugins->is_object()) return;
  const auto records = plugins->find(std::string(handoff::kPluginId));
  if (records == plugins->end() || !records->is_array()) return;
  std::reverse(records->begin(), records->end());
}

// Install records whose path holds a space lose it, as if a path were
// read up to its first blank.
void drop_install_paths_with_spaces(nlohmann::json& manifest) {
  const auto plugins = manifest.find("plugins");
  if (plugins == manifest.end() || !plugins->is_object()) return;
  const auto records = plugins->find(std::string(handoff::kPluginId));
  if (records == plugins->end() || !records->is_array()) return;
  for (nlohmann::json& record : *records) {
    if (!record.is_object()) continue;
    const auto path = record.find(std::string(handoff::kInstallPathKey));
    // Only the path key goes; the record stays in the array, so the positions of the others do not
    // shift.
    if (path != record.end() && path->is_string() &&
        path->get_ref<const std::string&>().find(' ') != std::string::npos)
      record.erase(path);
  }
}

// Works byte by byte. Taking each as unsigned char matters, because std::tolower is undefined for
// the negative values a signed char can hold.
std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

JsonFileRead FaultyInstallation::read_manifest(const std::filesystem::path& file) {
  JsonFileRead read = inner_.read_manifest(file);
  // The raw bytes are measured, and the limit itself still passes: 65536 bytes are accepted, 65537
  // are rejected.
  if (fault_ == InstallationFault::manifest_capped_at_64_kib &&
      read.status == JsonFileRead::Status::ok && read.bytes.size() > kSmallManifestCap) {
    read.status = JsonFileRead::Status::rejected;
    read.problem = "larger than 65536 bytes";
    read.value = nullptr;
  }
  if (fault_ == InstallationFault::install_path_with_space_ignored &&
      read.status == JsonFileRead::Status::ok && read.value.is_object()) {
    drop_install_paths_with_spaces(read.value);
  }
  if (fault_ == InstallationFault::last_install_record_counts &&
      read.status == JsonFileRead::Status::ok && read.value.is_object()) {
    reverse_install_records(read.value);
  }
  const auto say_once = [&](std::string_view words) {
    if (!spoken_) faults::say(words);
    spoken_ = true;
  };
  if (fault_ == InstallationFault::words_for_missing_manifest &&
      read.status == JsonFileRead::Status::missing) {
    say_once("no plugin manifest: trampoline skipped\n");
  }
  if (fault_ == InstallationFault::words_for_malformed_manifest &&
      read.status == JsonFileRead::Status::rejected) {
    say_once("plugin manifest is not JSON: trampoline skipped\n");
  }
  if (fault_ == InstallationFault::floods_stdout_without_manifest &&
      read.status == JsonFileRead::Status::missing && !spoken_) {
    faults::flood(std::cout, 1ull << 30);
    spoken_ = true;
  }
  if (fault_ == InstallationFault::floods_stderr_with_manifest &&
      read.status == JsonFileRead::Status::ok && !spoken_) {
    faults::flood(std::cerr, 64ull << 20);
    spoken_ = true;
  }
  return read;
}

bool FaultyInstallation::is_running_copy(const std::filesystem::path& candidate) {
  if (fault_ == InstallationFault::running_copy_counts_as_newer) return false;
  if (fault_ == InstallationFault::running_copy_told_by_spelling) {
    std::error_code error;
    // Compares the text of the paths without resolving it, so /opt/vesk and /opt/x/../vesk differ
    // even where they name one file.
    return candidate.native() == platform::current_executable(error).native();
  }
  if (fault_ == InstallationFault::running_copy_told_ignoring_case) {
    std::error_code error;
    // Links and dot segments are resolved first, so that what is left to differ is the real path
    // and its case.
    const auto own = std::filesystem::weakly_canonical(platform::current_executable(error), error);
    const auto other = std::filesystem::weakly_canonical(candidate, error);
    // Only a match is settled here; paths that still differ go on to the inner check.
    if (lower_case(own.string()) == lower_case(other.string())) return true;
  }
  return inner_.is_running_copy(candidate);
}

}  // namespace tool
