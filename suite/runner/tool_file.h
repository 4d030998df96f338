// Whether a file can be started as the tool on this platform, told from the
// file itself before any scenario runs: a file that cannot be started at
// all would otherwise fail every scenario that runs it, with the same
// system error, while the scenarios that never start it pass.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace suite {

// What keeps `path` from being started here, said as what the file is:
// "no such file", "not a regular file", "not executable", "a Windows
// executable (PE), not one of this platform", "a text file without a #!
// line", …; nullopt when it looks startable.
std::optional<std::string> tool_file_problem(const std::filesystem::path& path);

// The same judgement on the file's first bytes alone (at most 4 KiB); for
// a `#!` script, whether its interpreter can be started is not looked at.
std::optional<std::string> executable_format_problem(std::string_view head);

}  // namespace suite
