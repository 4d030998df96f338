// What CreateProcessW needs that Windows leaves to its callers: a command
// line that the child's C runtime splits back into the same arguments (the
// environment block is in child_environment.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `text` as UTF-16, read in `code_page` (CP_UTF8, or CP_ACP for what the C
// runtime hands a program).
std::wstring widen(std::string_view text, unsigned code_page);

// `program` and `args`, each quoted as the C runtime's parser reads it back.
std::wstring command_line(const std::filesystem::path& program,
                          const std::vector<std::string>& args, unsigned code_page);

}  // namespace platform
