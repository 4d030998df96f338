// A detached program: no console, no inherited handles, a process group of
// its own. It stays in the caller's job object, as every process we start
// does.
#include <windows.h>

#include "platform/detached_process.h"
#include "platform/detail/process_start_win32.h"
#include "platform/last_error_win32.h"
#include "platform/win32_handle.h"

namespace platform {

std::error_code start_detached(const std::filesystem::path& program,
                               const std::vector<std::string>& args) {
  std::wstring line = command_line(program, args, CP_ACP);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &info)) {
    return last_error();
  }
  // Nothing waits for it: its handles close at once.
  const UniqueHandle thread(info.hThread);
  const UniqueHandle process(info.hProcess);
  return {};
}

}  // namespace platform
