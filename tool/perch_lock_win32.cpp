#include <windows.h>

#include <utility>

#include "perch_lock.h"

namespace tool {

std::optional<PerchLock> PerchLock::acquire(const std::filesystem::path& dir,
                                            std::error_code& error) {
  std::filesystem::path path = dir;
  path += kLockFileSuffix;
  // Shared for everything: the lock is the byte range, not the file.
  platform::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    error = {static_cast<int>(::GetLastError()), std::system_category()};
    return std::nullopt;
  }
  OVERLAPPED whole_file{};
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    error = {static_cast<int>(::GetLastError()), std::system_category()};
    return std::nullopt;
  }
  return PerchLock(std::move(file));
}

PerchLock::PerchLock(PerchLock&& other) noexcept : native_(std::move(other.native_)) {}

PerchLock::~PerchLock() = default;  // closing the file drops the lock

}  // namespace tool
