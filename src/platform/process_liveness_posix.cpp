#include <signal.h>

#include <cerrno>

#include "platform/process_liveness.h"

#ifdef __linux__
#include "platform/detail/proc_stat_linux.h"
#endif

namespace platform {
namespace {

bool is_pid(std::int64_t pid) {
  return pid > 0 && pid == static_cast<pid_t>(pid);
}

}  // namespace

// A zombie has ended; only its parent has not reaped it yet.
bool process_alive(std::int64_t pid) {
  // EPERM: the process exists but belongs to someone else.
  if (!is_pid(pid) || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
#ifdef __linux__
  const auto stat = linux_proc::read_proc_stat(static_cast<pid_t>(pid));
  return !stat || !stat->zombie;
#else
  return true;
#endif
}

std::optional<std::uint64_t> process_start_time(std::int64_t pid) {
#ifdef __linux__
  if (!is_pid(pid)) return std::nullopt;
  if (const auto stat = linux_proc::read_proc_stat(static_cast<pid_t>(pid)))
    return stat->start_time;
#else
  (void)pid;
#endif
  return std::nullopt;
}

}  // namespace platform
