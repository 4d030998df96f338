#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "process_alive.h"

namespace tool {

bool process_alive(std::int64_t pid) {
  if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
  // EPERM: the process exists but belongs to someone else.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::int64_t own_process_id() {
  return ::getpid();
}

}  // namespace tool
