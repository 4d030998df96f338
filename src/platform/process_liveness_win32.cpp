/*
 * Answers by pid whether a process is running and when it was created, each through a query handle
 * closed on return.
 */
#include <windows.h>

#include "platform/process_liveness.h"
#include "platform/win32_handle.h"

namespace platform {
namespace {

platform::UniqueHandle open_for_query(std::int64_t pid) {
  // Without the upper bound the cast would wrap: 4294967300 would open pid 4.
  if (pid <= 0 || pid > std::int64_t{MAXDWORD}) return {};
  return platform::UniqueHandle(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
}

}  // namespace

bool process_alive(std::int64_t pid) {
  const platform::UniqueHandle process = open_for_query(pid);
  // Access denied: the process exists but belongs to someone else.
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // An exited process can still be opened while a handle to it remains, so the exit code is
  // checked too.
  return ::GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

std::optional<std::uint64_t> process_start_time(std::int64_t pid) {
  const platform::UniqueHandle process = open_for_query(pid);
  if (!process) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return std::nullopt;
  return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

}  // namespace platform
