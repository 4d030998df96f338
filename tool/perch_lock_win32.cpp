/*
 * Takes the perch lock on Windows by locking a byte range of the lock file through an open handle.
 * The handle moves into the returned PerchLock, so the lock lasts as long as that object; each
 * early return closes it.
 */
#include <windows.h>

#include <utility>

#include "perch_lock.h"

namespace tool {

std::optional<PerchLock> PerchLock::acquire(const std::filesystem::path& dir,
                                            std::error_code& error,
                                            const std::function<bool()>& keep_waiting) {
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
  // Without a callback LockFileEx itself blocks; with one it must fail at once, so that the loop
  // can call keep_waiting between tries.
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (keep_waiting ? LOCKFILE_FAIL_IMMEDIATELY : 0);
  for (;;) {
    // The zeroed structure starts the range at offset 0.
    OVERLAPPED whole_file{};
    if (::LockFileEx(file.get(), flags, 0, MAXDWORD, MAXDWORD, &whole_file)) break;
    const DWORD failure = ::GetLastError();
    // Only a lock violation means that another holder has the range; other failures would not pass
    // by waiting.
    if (!keep_waiting || failure != ERROR_LOCK_VIOLATION) {
      error = {static_cast<int>(failure), std::system_category()};
      return std::nullopt;
    }
    if (!keep_waiting()) {
      error = std::make_error_code(std::errc::operation_canceled);
      return std::nullopt;
    }
  }
  return PerchLock(std::move(file));
}

PerchLock::PerchLock(PerchLock&& other) noexcept : native_(std::move(other.native_)) {}

PerchLock::~PerchLock() = default;  // closing the file drops the lock

}  // namespace tool
