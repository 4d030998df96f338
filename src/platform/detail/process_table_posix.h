// The system's process table, as far as the POSIX runner needs it: who
// descends from whom.
#pragma once

#include <sys/types.h>

#include <vector>

namespace platform::posix {

struct ProcessEntry {
  pid_t pid;
  pid_t parent;
  pid_t group;
  bool zombie;  // ended, not yet reaped
};

// Every process the system lists (Linux: /proc); empty where it has no list.
std::vector<ProcessEntry> list_processes();

// Makes orphaned descendants of this process come back to it rather than to
// init. False where the system has no such thing.
bool become_subreaper();

// `roots` and every process below them in `table`.
std::vector<pid_t> trees(const std::vector<ProcessEntry>& table, const std::vector<pid_t>& roots);

}  // namespace platform::posix
