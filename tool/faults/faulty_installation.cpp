#include "faults/faulty_installation.h"

#include <iostream>

#include "faults/fault_actions.h"

namespace tool {

JsonFileRead FaultyInstallation::read_manifest(const std::filesystem::path& file) {
  JsonFileRead read = inner_.read_manifest(file);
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
  return inner_.is_running_copy(candidate);
}

}  // namespace tool
