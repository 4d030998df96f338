#include <windows.h>

#include <utility>

#include "platform/file_lock.h"
#include "platform/last_error_win32.h"
#include "platform/regular_file.h"

namespace platform {

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& file, std::error_code& error,
                                          const std::function<bool()>& keep_waiting) {
  // Shared for everything: the lock is the byte range, not the file. Not
  // through a link (FILE_FLAG_OPEN_REPARSE_POINT), and a directory fails to
  // open as a file.
  UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) {
    error = last_error();
    return std::nullopt;
  }
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
    error = not_a_regular_file();
    return std::nullopt;
  }
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (keep_waiting ? LOCKFILE_FAIL_IMMEDIATELY : 0);
  for (;;) {
    OVERLAPPED whole_file{};
    if (::LockFileEx(handle.get(), flags, 0, MAXDWORD, MAXDWORD, &whole_file)) break;
    if (!keep_waiting || ::GetLastError() != ERROR_LOCK_VIOLATION) {
      error = last_error();
      return std::nullopt;
    }
    if (!keep_waiting()) {
      error = std::make_error_code(std::errc::operation_canceled);
      return std::nullopt;
    }
  }
  return FileLock(std::move(handle));
}

FileLock::FileLock(FileLock&& other) noexcept : native_(std::move(other.native_)) {}

FileLock::~FileLock() = default;  // closing the file drops the lock

}  // namespace platform
