#include <windows.h>

#include <utility>

#include "platform/file_lock.h"
#include "platform/last_error_win32.h"

namespace platform {

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& file,
                                          std::error_code& error) {
  // Shared for everything: the lock is the byte range, not the file.
  UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) {
    error = last_error();
    return std::nullopt;
  }
  OVERLAPPED whole_file{};
  if (!::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    error = last_error();
    return std::nullopt;
  }
  return FileLock(std::move(handle));
}

FileLock::FileLock(FileLock&& other) noexcept : native_(std::move(other.native_)) {}

FileLock::~FileLock() = default;  // closing the file drops the lock

}  // namespace platform
