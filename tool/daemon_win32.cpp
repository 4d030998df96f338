// A detached copy of the tool: no console, no inherited handles, a process
// group of its own. It stays in the caller's job object, as every process we
// start does.
#include <windows.h>

#include <string>

#include "daemon.h"
#include "platform/win32_handle.h"
#include "self_exe.h"

namespace tool {

void leave_daemon(const std::string& id) {
  std::error_code error;
  const std::filesystem::path self = current_executable(error);
  if (error) return;
  const std::wstring perch(id.begin(), id.end());  // ids of the fault's scenarios are ASCII
  std::wstring line = L"vesk poll " + perch + L"-daemon listen --pulse-interval 30";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (::CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, FALSE,
                       DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                       &info)) {
    // Nothing waits for the daemon: its handles close at once.
    const platform::UniqueHandle thread(info.hThread);
    const platform::UniqueHandle process(info.hProcess);
  }
}

}  // namespace tool
