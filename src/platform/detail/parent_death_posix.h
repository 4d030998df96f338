// Starting a program that is asked to end when this process ends, however
// it ends: Linux's parent-death signal, which posix_spawn cannot set, so
// the program is started by fork and exec here.
#pragma once

#include <sys/types.h>

#include <array>
#include <system_error>

#include "platform/process.h"

namespace platform::posix {

#ifdef __linux__
inline constexpr bool kHasParentDeathSignal = true;
#else
inline constexpr bool kHasParentDeathSignal = false;
#endif

// Starts the program of `options` as the runner's spawn does (its standard
// streams the three descriptors, every other one closed, a session of its
// own unless `own_session` is false, default signal dispositions and an
// empty mask), with SIGTERM as its parent-death signal. The signal is tied to the calling thread:
// it comes when that thread ends. A program whose start this process did not outlive is not run.
// The error is the exec's when the program cannot run.
std::error_code spawn_ending_with_parent(const ProcessOptions& options,
                                         const std::array<int, 3>& stdio, pid_t& pid,
                                         bool own_session = true);

}  // namespace platform::posix
