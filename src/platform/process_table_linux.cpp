// The process table from /proc: one stat file per process.
#include <dirent.h>
#include <sys/prctl.h>

#include <charconv>
#include <string_view>

#include "platform/detail/proc_stat_linux.h"
#include "platform/detail/process_table_posix.h"

namespace platform::posix {

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> table;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return table;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size()) continue;  // not a process
    // A process that ended since the listing has no stat file any more.
    if (const auto stat = linux_proc::read_proc_stat(pid)) {
      table.push_back({stat->pid, stat->parent, stat->group, stat->zombie});
    }
  }
  ::closedir(proc);
  return table;
}

bool become_subreaper() {
  return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

}  // namespace platform::posix
