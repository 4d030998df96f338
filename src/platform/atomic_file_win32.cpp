#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <random>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/last_error_win32.h"
#include "platform/win32_handle.h"

namespace platform {
namespace {

using platform::last_error;

// A reader that opened the target without FILE_SHARE_DELETE blocks the
// rename for as long as it reads; such readers read a small record and
// close it. Bounded, so a file held open for good fails the write.
constexpr int kRenameAttempts = 50;
constexpr std::chrono::milliseconds kRenamePause{10};

// TARGET.RANDOM.tmp, made exclusively (CREATE_NEW): an entry of that name,
// a link included, is never opened.
platform::UniqueHandle create_unique_beside(const std::filesystem::path& target,
                                            std::wstring& name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[24];
    std::swprintf(suffix, sizeof suffix / sizeof *suffix, L".%08x%08x.tmp", random(), random());
    name = target.wstring() + suffix;
    platform::UniqueHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return {};
}

std::error_code write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return last_error();
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace

std::error_code replace_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                        NewFileAccess) {
  std::wstring temporary;
  platform::UniqueHandle file = create_unique_beside(target, temporary);
  if (!file) return last_error();
  std::error_code error = write_all(file.get(), bytes);
  if (!error && !::FlushFileBuffers(file.get())) error = last_error();
  file.reset();
  for (int attempt = 0; !error; ++attempt) {
    if (::MoveFileExW(temporary.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    const DWORD code = ::GetLastError();
    const bool busy = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
    if (!busy || attempt + 1 >= kRenameAttempts) {
      error = {static_cast<int>(code), std::system_category()};
    } else {
      std::this_thread::sleep_for(kRenamePause);
    }
  }
  ::DeleteFileW(temporary.c_str());
  return error;
}

}  // namespace platform
