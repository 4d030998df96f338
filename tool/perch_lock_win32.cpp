#include <windows.h>

#include <utility>

#include "perch_lock.h"

namespace tool {

std::optional<PerchLock> PerchLock::acquire(const std::filesystem::path& dir,
                                            std::error_code& error) {
  std::filesystem::path path = dir;
  path += kLockFileSuffix;
  // Shared for everything: the lock is the byte range, not the file.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = {static_cast<int>(::GetLastError()), std::system_category()};
    return std::nullopt;
  }
  OVERLAPPED whole_file{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    error = {static_cast<int>(::GetLastError()), std::system_category()};
    ::CloseHandle(file);
    return std::nullopt;
  }
  return PerchLock(file);
}

PerchLock::PerchLock(PerchLock&& other) noexcept
    : native_(std::exchange(other.native_, INVALID_HANDLE_VALUE)) {}

PerchLock::~PerchLock() {
  if (native_ != INVALID_HANDLE_VALUE) ::CloseHandle(native_);  // closing drops the lock
}

}  // namespace tool
