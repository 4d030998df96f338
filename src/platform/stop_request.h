// Passing a request to stop (kStopSignals) on to a program run in
// the background, so that it ends on its own path and cleans up.
#pragma once

#include "platform/process.h"

namespace platform {

// POSIX: sends `signal` to the program alone (it runs in a session of its
// own, so a terminal's Ctrl-C never reached it); true when sent. Windows:
// false, nothing sent: a program that shares this process's console got the
// console's Ctrl-C itself, and one without a console has no request to take
// (RunningProcess::terminate ends it).
bool pass_stop_request(const RunningProcess& run, int signal);

}  // namespace platform
