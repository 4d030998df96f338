// The calling thread's last Win32 error as an error code.
#pragma once

#include <windows.h>

#include <system_error>

namespace platform {

inline std::error_code last_error() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

}  // namespace platform
