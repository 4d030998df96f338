// The actions of the deliberate faults in a listening poll.
#pragma once

namespace tool {

// From here on SIGTERM and SIGHUP are ignored: only SIGINT ends the poll on
// its normal path (POSIX; nothing on Windows).
void ignore_sigterm_and_sighup();

}  // namespace tool
