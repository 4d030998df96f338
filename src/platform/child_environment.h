// The environment a started program gets: this process's own with some
// variables set on top. Built for the child rather than set here (setenv,
// SetEnvironmentVariable), because this process's environment is shared by
// every thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

// Variables to set, as name and value. An addition replaces the variable of
// its name; of two additions with one name the later wins.
using EnvAdditions = std::vector<std::pair<std::string, std::string>>;

#ifdef _WIN32
// This process's environment with each addition in place of the variable of
// its name (names compare without regard to case), sorted by name as
// Windows keeps it: the block CreateProcessW takes with
// CREATE_UNICODE_ENVIRONMENT. The additions are read in `code_page`
// (CP_UTF8, or CP_ACP for what the C runtime hands a program).
std::wstring environment_block(const EnvAdditions& additions, unsigned code_page);
#else
// This process's environment with each addition in place of the variable of
// its name, as the NAME=value entries that execve and posix_spawn take.
std::vector<std::string> child_environment(const EnvAdditions& additions);
#endif

}  // namespace platform
