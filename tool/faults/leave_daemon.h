// The action of the fault live-start-leaves-daemon: a background copy of
// the tool that outlives the command that started it.
#pragma once

#include <string>

namespace tool {

// Starts `vesk poll ID-daemon listen --pulse-interval 30`, detached from this
// process. Best effort; a failure is ignored.
void leave_daemon(const std::string& id);

}  // namespace tool
