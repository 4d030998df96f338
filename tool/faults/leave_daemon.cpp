/*
 * Starts the running executable again as a detached listening poll, or does nothing when its own
 * path cannot be found.
 */
#include "faults/leave_daemon.h"

#include "platform/current_executable.h"
#include "platform/detached_process.h"

namespace tool {

void leave_daemon(const std::string& id) {
  std::error_code error;
  const std::filesystem::path self = platform::current_executable(error);
  if (error) return;
  platform::start_detached(self, {"poll", id + "-daemon", "listen", "--pulse-interval", "30"});
}

}  // namespace tool
