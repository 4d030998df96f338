// Creating a temporary directory on Windows: a random name under the
// temporary-files directory, created with CreateDirectoryW, which fails
// rather than reuse a directory that exists; a taken name is drawn again.
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/last_error_win32.h"
#include "platform/temp_dir.h"

namespace platform {
namespace {

// Enough draws that only a broken random source or a full directory runs out.
constexpr int kAttempts = 100;

// GetTempPathW: TMP, else TEMP, else USERPROFILE, else the Windows directory.
std::error_code temp_base(std::wstring& base) {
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

std::wstring random_name(std::mt19937_64& random) {
  wchar_t name[32];
  std::swprintf(name, 32, L"vesk-suite-%012llx",
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  return name;
}

}  // namespace

TempDir TempDir::create(std::error_code& error) {
  error.clear();
  std::wstring base;
  if ((error = temp_base(base))) return {};
  std::random_device seed;
  std::mt19937_64 random((std::uint64_t{seed()} << 32) ^ seed() ^ ::GetCurrentProcessId());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path path = std::filesystem::path(base) / random_name(random);
    if (::CreateDirectoryW(path.c_str(), nullptr)) return TempDir(path);
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      error = last_error();
      return {};
    }
  }
  error = std::make_error_code(std::errc::file_exists);
  return {};
}

}  // namespace platform
