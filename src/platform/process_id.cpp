/*
 * Returns the caller's own pid, widened from the platform's type to 64 bits.
 */
#include "platform/process_id.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {

std::int64_t current_process_id() {
#ifdef _WIN32
  return ::GetCurrentProcessId();
#else
  return ::getpid();
#endif
}

}  // namespace platform
