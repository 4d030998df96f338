#include <windows.h>

#include <csignal>
#include <iostream>

#include "stand_ins/stand_in_os.h"

namespace stand_in {
namespace {

// The console handler runs on a thread of its own; it reaches only these.
HANDLE stop_requested = nullptr;
volatile LONG requested_signal = 0;

BOOL WINAPI on_console_event(DWORD event) {
  const int signal = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK : 1;
  ::InterlockedCompareExchange(&requested_signal, signal, 0);
  ::SetEvent(stop_requested);
  return TRUE;
}

}  // namespace

std::filesystem::path own_executable(const char*) {
  std::wstring path(32768, L'\0');
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::int64_t own_process_id() {
  return ::GetCurrentProcessId();
}

void hold_stop_requests() {
  stop_requested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

std::vector<std::string> stop_requests_held_at_start() {
  return {};
}

std::optional<int> wait_for_stop_request(std::chrono::milliseconds limit) {
  if (::WaitForSingleObject(stop_requested, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  return static_cast<int>(requested_signal);
}

// Windows has no zombies: a process that has ended is gone for everyone
// but the holders of its handle, which a parent need not keep.
int start_and_never_reap(const std::filesystem::path&, const std::string&,
                         const std::vector<std::string>&) {
  std::cerr << "stand-in: never-reaps is for POSIX systems\n";
  return 2;
}

}  // namespace stand_in
