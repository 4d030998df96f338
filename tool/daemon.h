// A background copy of the tool that outlives the command that started it,
// for the fault that leaves one behind.
#pragma once

#include <string>

namespace tool {

// Starts `vesk poll ID-daemon listen --pulse-interval 30`, detached from this
// process: no parent to wait for it, none of our streams, and on POSIX a
// session of its own. Best effort; a failure is ignored.
void leave_daemon(const std::string& id);

}  // namespace tool
