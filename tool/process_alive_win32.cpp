/*
 * Answers whether a pid's process still runs and when it was created, each through a query handle
 * opened for that one question. Both functions close the handle before they judge the answer, so
 * no return path leaks it.
 */
#include <windows.h>

#include "process_alive.h"

namespace tool {
namespace {

HANDLE open_for_query(std::int64_t pid) {
  // Checked before the cast to DWORD, which would turn 4294967301 into 5 and ask about an
  // unrelated process.
  if (pid <= 0 || pid > std::int64_t{MAXDWORD}) return nullptr;
  return ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
}

}  // namespace

bool process_alive(std::int64_t pid) {
  const HANDLE process = open_for_query(pid);
  // Access denied: the process exists but belongs to someone else.
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

std::optional<std::uint64_t> process_start_time(std::int64_t pid) {
  const HANDLE process = open_for_query(pid);
  if (process == nullptr) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  const bool known = ::GetProcessTimes(process, &created, &exited, &kernel, &user);
  ::CloseHandle(process);
  if (!known) return std::nullopt;
  // Widened to 64 bits before the shift: a high half of 1 and a low half of 5 give 4294967301.
  return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

}  // namespace tool
