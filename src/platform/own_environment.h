// This process's own environment as a whole: which variables it holds, and
// taking some out before any thread or child exists. Children otherwise get
// what it holds (child_environment.h).
#pragma once

#include <string>
#include <vector>

namespace platform {

// The names of this process's environment variables, in UTF-8 (Windows:
// its per-drive current directories, "=C:", left out).
std::vector<std::string> own_variable_names();

// Takes the variables `names` out of this process's environment, so that
// no child started afterwards inherits them, in one pass over it (a caller
// may hold thousands). The environment is shared by every thread: call it
// only while the process has one.
void remove_own_variables(const std::vector<std::string>& names);

}  // namespace platform
