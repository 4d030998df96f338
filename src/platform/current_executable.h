// The running executable, as the operating system knows it (not argv[0]).
#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

std::filesystem::path current_executable(std::error_code& error);

}  // namespace platform
