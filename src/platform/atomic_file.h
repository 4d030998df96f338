// Replacing a file so that a reader sees either the old bytes or the new,
// never a mixture, and a crash or a failed write leaves the old file.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// Writes `bytes` to a temporary file of a unique name beside `target`,
// flushes it to the disk and renames it over `target`. On failure the
// temporary file is removed and `target` is untouched.
std::error_code replace_file_atomically(const std::filesystem::path& target,
                                        std::string_view bytes);

}  // namespace platform
