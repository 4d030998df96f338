/*
 * Asks the system for the running program's path: GetModuleFileNameW on Windows, the
 * /proc/self/exe link elsewhere.
 */
#include "platform/current_executable.h"

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "platform/last_error_win32.h"
#endif

namespace platform {

#ifdef _WIN32
std::filesystem::path current_executable(std::error_code& error) {
  error.clear();
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
      error = last_error();
      return {};
    }
    if (length < name.size()) {  // fitted; a cut-off name fills the buffer
      name.resize(length);
      return name;
    }
    // The buffer grows from MAX_PATH, 260, to 520, 1040 and so on until the name fits with its
    // terminator.
    name.resize(name.size() * 2);
  }
}
#else
std::filesystem::path current_executable(std::error_code& error) {
  return std::filesystem::read_symlink("/proc/self/exe", error);
}
#endif

}  // namespace platform
