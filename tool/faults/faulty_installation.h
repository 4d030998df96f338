// A decorator of the installation for the deliberate faults of a look for a
// newer copy: the running copy counts as newer, or is told apart from it by
// the spelling of its path, or a look that finds no usable manifest says so
// where the correct tool is silent, or a look floods a stream, or the
// manifest is read with too small a cap or from its last install record.
#pragma once

#include <cstdint>

#include "handoff/installation.h"

namespace tool {

enum class InstallationFault : std::uint8_t {
  none,
  running_copy_counts_as_newer,
  words_for_missing_manifest,
  words_for_malformed_manifest,
  floods_stdout_without_manifest,   // a gigabyte, for a tool whose output has no bound
  floods_stderr_with_manifest,      // 64 MiB
  running_copy_told_by_spelling,    // the same file under another spelling counts as newer
  manifest_capped_at_64_kib,        // a larger manifest is no manifest
  last_install_record_counts,       // of several install records of the plugin
  install_path_with_space_ignored,  // an install path holding a space names no copy
  running_copy_told_ignoring_case,  // a copy whose path differs only in case is the running one
};

class FaultyInstallation final : public Installation {
 public:
  FaultyInstallation(Installation& inner, InstallationFault fault) : inner_(inner), fault_(fault) {}

  JsonFileRead read_manifest(const std::filesystem::path& file) override;
  bool is_running_copy(const std::filesystem::path& candidate) override;

 private:
  Installation& inner_;
  InstallationFault fault_;
  // A waiting poll looks at the manifest again and again; the words are
  // said once, by the first look, which is the start's.
  bool spoken_ = false;
};

}  // namespace tool
