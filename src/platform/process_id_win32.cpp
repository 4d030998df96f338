/*
 * Widens the unsigned DWORD to 64 bits, so no id turns negative.
 */
#include "platform/process_id.h"

#include <windows.h>

namespace platform {

std::int64_t current_process_id() {
  return ::GetCurrentProcessId();
}

}  // namespace platform
