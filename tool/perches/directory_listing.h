// Directory listings that report errors instead of throwing them.
#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

namespace tool {

// The entries of `dir`, read completely before the caller changes any.
std::vector<std::filesystem::path> list_directory(const std::filesystem::path& dir,
                                                  std::error_code& error);

}  // namespace tool
