// Creating a temporary directory on Windows: a random name under the
// temporary-files directory, created with CreateDirectoryW, which fails
// rather than reuse a directory that exists; a taken name is drawn again.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "platform/detail/unique_dir.h"
#include "platform/last_error_win32.h"
#include "platform/temp_dir.h"

namespace platform {
namespace {

// Enough draws that only a broken random source or a full directory runs out.
constexpr int kAttempts = 100;

// What GetTempPathW returns: a full path, the directory named by TMP, else
// TEMP, else USERPROFILE, else the Windows directory.
std::error_code temp_path(std::wstring& base) {
  base.assign(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(base.size()), base.data());
    if (length == 0) return last_error();
    if (length < base.size()) {
      base.resize(length);
      return {};
    }
    base.resize(length);  // the size needed, with the terminator
  }
}

// The variables GetTempPathW reads, in its order; an empty one counts as
// unset, as it does for GetEnvironmentVariableW.
constexpr const wchar_t* kTempVariables[] = {L"TMP", L"TEMP", L"USERPROFILE"};

// UTF-8, for messages.
std::string narrow(const std::wstring& text) {
  const int length = static_cast<int>(text.size());
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::wstring random_name(std::mt19937_64& random) {
  wchar_t name[32];
  std::swprintf(name, 32, L"vesk-suite-%012llx",
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  return name;
}

}  // namespace

TempBase temp_base(std::error_code& error) {
  error.clear();
  TempBase base;
  for (const wchar_t* variable : kTempVariables) {
    const DWORD length = ::GetEnvironmentVariableW(variable, nullptr, 0);
    if (length <= 1) continue;  // unset, or empty (the size counts the terminator)
    std::wstring value(length, L'\0');
    value.resize(::GetEnvironmentVariableW(variable, value.data(), length));
    base.variable = narrow(variable);
    base.value = narrow(value);
    break;
  }
  std::wstring path;
  if ((error = temp_path(path))) return base;
  base.path = std::filesystem::absolute(path, error);
  return base;
}

namespace detail {

std::filesystem::path make_unique_dir(const std::filesystem::path& base, std::error_code& error) {
  std::random_device seed;
  std::mt19937_64 random((std::uint64_t{seed()} << 32) ^ seed() ^ ::GetCurrentProcessId());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path path = base / random_name(random);
    if (::CreateDirectoryW(path.c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      error = last_error();
      return {};
    }
  }
  error = std::make_error_code(std::errc::file_exists);
  return {};
}

}  // namespace detail

}  // namespace platform
