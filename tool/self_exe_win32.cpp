/*
 * Finds the running program's path, asking again with a buffer twice as large until the whole name
 * fits.
 */
#include <windows.h>

#include <string>

#include "self_exe.h"

namespace tool {

std::filesystem::path current_executable(std::error_code& error) {
  error.clear();
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
      error.assign(static_cast<int>(::GetLastError()), std::system_category());
      return {};
    }
    if (length < name.size()) {  // fitted; a cut-off name fills the buffer
      // Drops the unused tail, which would otherwise put NUL characters into the path.
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace tool
