/*
 * Closes the old handle before taking the new one, and stores INVALID_HANDLE_VALUE as null.
 */
#include "platform/win32_handle.h"

#include <windows.h>

#include <type_traits>

namespace platform {

static_assert(std::is_same_v<UniqueHandle::Native, HANDLE>);

void UniqueHandle::reset(Native handle) noexcept {
  if (handle_ != nullptr) ::CloseHandle(handle_);
  handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace platform
