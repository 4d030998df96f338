// What CreateProcessW needs that Windows leaves to its callers: a command
// line that the child's C runtime splits back into the same arguments, and
// an environment block.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// `text` as UTF-16, read in `code_page` (CP_UTF8, or CP_ACP for what the C
// runtime hands a program).
std::wstring widen(std::string_view text, unsigned code_page);

// `program` and `args`, each quoted as the C runtime's parser reads it back.
std::wstring command_line(const std::filesystem::path& program,
                          const std::vector<std::string>& args, unsigned code_page);

using EnvAdditions = std::vector<std::pair<std::string, std::string>>;

// This process's environment with each addition in place of the variable of
// its name (names compare without regard to case; of two additions with one
// name the later wins), sorted by name as Windows keeps it. Built rather than
// set with SetEnvironmentVariable, because the environment is shared by
// every thread.
std::wstring environment_block(const EnvAdditions& additions, unsigned code_page);

}  // namespace platform
