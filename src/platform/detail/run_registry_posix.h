// What the POSIX runner shares with process scopes and the interruption of
// the suite: which runs are in progress and whether a scope is open.
#pragma once

#include <sys/types.h>

#include <functional>
#include <system_error>
#include <vector>

namespace platform::posix {

struct RunStart {
  pid_t pid = 0;          // the tool, leader of a session and process group of its own
  bool in_scope = false;  // false: the run is a scope of its own
  // In a scope, for a run with a time limit: what earlier runs left that this
  // process adopted, which the run's limit must spare.
  std::vector<pid_t> adopted_before;
};

// Starts a run with `spawn` and registers it, so that nothing takes the tool
// for a leftover; registered runs are never killed or reaped but by their
// runner. Blocks for good once the suite was interrupted.
std::error_code start_run(const std::function<std::error_code(pid_t&)>& spawn, bool has_limit,
                          RunStart& run);

// Reaps a run's tool, which has exited or been killed, into `status` (a wait
// status) and unregisters the run, both at once.
std::error_code finish_run(pid_t pid, int& status);

// Kills the tool's process group and every process below the tool. The tool
// must not have been reaped yet, so that its pid still names the group.
void end_run_tree(pid_t tool);

// Kills and reaps every process that this process adopted (as a subreaper),
// with everything below it, but those in `spared`; waits until they are
// gone. Children in this process's own process group (such as GoogleTest's
// death tests) and registered runs are left alone.
void end_adopted(const std::vector<pid_t>& spared = {});

}  // namespace platform::posix
