// The two builds of an upgrade: the running build, which the scenarios run
// as the tool (fixtures::tool_exe()), and the newer build, which they
// install as the copy a handoff goes to. Every scenario that installs a
// newer copy of the tool for a pair goes through install_newer_build, the
// one place that says which file that is.
#pragma once

#include <filesystem>

namespace scenarios {

// Copies the newer build into `dir` under the tool's file name, replacing a
// file of that name, and returns the copy's path; the manifest is left as it
// is. Fails the scenario with "failed to copy test binary: <error>".
std::filesystem::path install_newer_build(const std::filesystem::path& dir);

// Installs the newer build while a tool may be running: copies it into
// `dir`, then points the manifest of `home` at `dir`. Returns the copy's
// path.
std::filesystem::path install_newer_build(const std::filesystem::path& home,
                                          const std::filesystem::path& dir);

}  // namespace scenarios
