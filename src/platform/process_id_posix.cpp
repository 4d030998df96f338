/*
 * Widens the pid_t from getpid to the shared 64-bit type.
 */
#include "platform/process_id.h"

#include <unistd.h>

namespace platform {

std::int64_t current_process_id() {
  return ::getpid();
}

}  // namespace platform
