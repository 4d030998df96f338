// Ownership of a Win32 handle. Declared without <windows.h>, whose macros
// would reach every file that includes a header holding a handle.
#pragma once

#include <utility>

namespace platform {

// A Win32 handle that is closed when its owner is done with it; movable,
// not copyable. Empty is null: INVALID_HANDLE_VALUE, which some functions
// return for failure, is taken as empty too.
class UniqueHandle {
 public:
  using Native = void*;  // HANDLE

  UniqueHandle() = default;
  explicit UniqueHandle(Native handle) noexcept { reset(handle); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Native get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Closes the handle held, if any, and holds `handle` instead.
  void reset(Native handle = nullptr) noexcept;

 private:
  Native handle_ = nullptr;
};

}  // namespace platform
