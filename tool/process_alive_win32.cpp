#include <windows.h>

#include "process_alive.h"

namespace tool {

bool process_alive(std::int64_t pid) {
  if (pid <= 0 || pid > std::int64_t{MAXDWORD}) return false;
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // Access denied: the process exists but belongs to someone else.
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

std::int64_t own_process_id() {
  return ::GetCurrentProcessId();
}

}  // namespace tool
