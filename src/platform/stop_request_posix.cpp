/*
 * Signals through kill, which succeeds even for an unreaped zombie.
 */
#include <signal.h>

#include "platform/stop_request.h"

namespace platform {

bool pass_stop_request(const RunningProcess& run, int signal) {
  return ::kill(static_cast<pid_t>(run.id()), signal) == 0;
}

}  // namespace platform
