// Making a directory of a unique name: the platform half of TempDir::create.
#pragma once

#include <filesystem>
#include <system_error>

namespace platform::detail {

// A fresh, exclusively created, uniquely named directory in `base`; on
// failure `error` is set.
std::filesystem::path make_unique_dir(const std::filesystem::path& base, std::error_code& error);

}  // namespace platform::detail
