#include "handoff/canonical.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/last_error_win32.h"
#include "platform/win32_handle.h"

namespace handoff {
namespace {

// GetFinalPathNameByHandleW answers in the long-path form ("\\?\C:\..."
// or "\\?\UNC\server\share\..."); the plain form is what a user or a
// manifest writes.
std::filesystem::path plain_form(std::wstring_view name) {
  constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  if (name.starts_with(kUncPrefix)) {
    return std::wstring(L"\\\\") + std::wstring(name.substr(kUncPrefix.size()));
  }
  if (name.starts_with(kLongPrefix)) name.remove_prefix(kLongPrefix.size());
  return std::filesystem::path(name);
}

}  // namespace

// std::filesystem::canonical of MinGW's libstdc++ keeps the letter case it
// was given; the name of the opened file is the one the volume stores.
std::filesystem::path canonical_path(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  // Opening for no access at all still reaches the file; backup semantics
  // lets directories open too. Links are followed.
  const platform::UniqueHandle file(
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    error = platform::last_error();
    return {};
  }

  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      error = platform::last_error();
      return {};
    }
    if (length < name.size()) {  // fitted; `length` excludes the terminator
      name.resize(length);
      break;
    }
    name.resize(length);  // too small; `length` is the size needed
  }
  return plain_form(name);
}

}  // namespace handoff
