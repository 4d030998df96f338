// Starting a program that outlives this process and belongs to nothing of
// it: no parent that waits for it, none of its standard streams, and on
// POSIX a session of its own.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// Starts `program` (`args` are its arguments after the program name) and
// returns at once. POSIX: the error of the first fork only; what happens
// after it is not known here.
std::error_code start_detached(const std::filesystem::path& program,
                               const std::vector<std::string>& args);

}  // namespace platform
