// The POSIX process runner's choice of how it learns that the child exited,
// open to its tests so that both ways are exercised.
#pragma once

#include <system_error>

#include "platform/process.h"

namespace platform::posix {

enum class ExitWatch {
  pidfd,           // poll a pidfd beside the pipes (Linux); falls back when none opens
  periodic_check,  // check for the exit each time poll wakes, at least every few ms
};

std::error_code run_process(const ProcessOptions& options, ProcessResult& result, ExitWatch watch);
std::error_code start_process(const ProcessOptions& options, RunningProcess& run, ExitWatch watch);

}  // namespace platform::posix
