// A tool build a run names (--tool, the running build; --copy, the newer
// one), checked before any scenario runs and made ready to run under the
// name the scenarios and the tool's own handoff look for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/temp_dir.h"

namespace suite {

class NamedTool {  // movable, not copyable
 public:
  // Checks `named` and, when its file name is not the tool's, copies it
  // under that name into a temporary directory of its own, which lives as
  // long as this object. On a problem, nullopt, and `problem` says it,
  // naming the option and the path: "--tool /x/vesk: no such file".
  static std::optional<NamedTool> prepare(std::string_view option, const std::string& named,
                                          std::string& problem);

  // The file the run named, as an absolute path without "." or "..".
  const std::filesystem::path& named() const { return named_; }
  // What the scenarios run: the copy, or the named file itself.
  const std::filesystem::path& run_as() const { return run_as_; }
  // The copy's directory; empty when the named file runs as it is.
  const std::filesystem::path& staging_dir() const { return staging_.path(); }
  // Leaves the copy in place after the run, for the commands that failed
  // scenarios' reports print.
  void keep_copy() { staging_.keep(); }
  // What the kept copy is listed as: "the copy of the --tool file".
  std::string copy_owner() const { return "the copy of the " + option_ + " file"; }

 private:
  std::string option_;
  std::filesystem::path named_;
  std::filesystem::path run_as_;
  platform::TempDir staging_;
};

}  // namespace suite
