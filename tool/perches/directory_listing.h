// Directory listings that report errors instead of throwing them, and what
// an entry is, looked at without following a link.
#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

namespace tool {

// The entries of `dir`, read completely before the caller changes any.
std::vector<std::filesystem::path> list_directory(const std::filesystem::path& dir,
                                                  std::error_code& error);

// A directory itself, not a link to one.
bool is_directory_itself(const std::filesystem::path& path);

// Nothing is there, not even a dangling link.
bool is_absent(const std::filesystem::path& path);

}  // namespace tool
