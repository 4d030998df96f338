// What the Windows runner shares with process scopes and the interruption of
// the suite: the open scope's job object and the jobs of runs in progress.
#pragma once

#include <windows.h>

#include <functional>
#include <system_error>

#include "platform/win32_handle.h"

namespace platform::win32_runs {

// Creates the tool with `create`, suspended, into `process`, and puts it
// into a job of the run's own, which `run_job` receives (the run's tree:
// everything the tool starts joins it). In an open scope that job is nested
// in the scope's job and what the run leaves stays there; outside a scope
// the run's job ends what it holds when it is closed. The run stays
// registered until finish_run. Blocks for good once the suite was
// interrupted, before anything is created: an interruption must find every
// tool in a job.
std::error_code start_run(const std::function<std::error_code(HANDLE& process)>& create,
                          HANDLE& process, UniqueHandle& run_job, bool& in_scope);

// Ends every process in `job` and waits, a few seconds at most, until they
// are gone (a terminated process may hold files a moment longer).
std::error_code end_job(HANDLE job, UINT exit_code);

// Unregisters the run and closes its job. Blocks for good once the suite was
// interrupted.
void finish_run(UniqueHandle run_job);

}  // namespace platform::win32_runs
