#include <windows.h>

#include <csignal>

#include "platform/stop_signals.h"

namespace platform {
namespace {

// The console's handler runs on a thread of its own and can reach nothing
// but these: the request and its kind, and the end of the clean-up.
HANDLE stop_requested = nullptr;
HANDLE cleaned_up = nullptr;
volatile LONG requested_signal = 0;

constexpr int kConsoleClosed = 1;  // SIGHUP's number on POSIX systems
// Windows ends a process this long after it is told its console closes.
constexpr DWORD kCloseCleanUpMs = 4000;

BOOL WINAPI on_console_event(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal = SIGINT;
      break;
    case CTRL_BREAK_EVENT:
      signal = SIGBREAK;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = kConsoleClosed;
      break;
    default:
      return FALSE;
  }
  ::InterlockedCompareExchange(&requested_signal, signal, 0);
  ::SetEvent(stop_requested);
  // The process ends when this returns from a close; give the clean-up
  // its time first.
  if (signal == kConsoleClosed) ::WaitForSingleObject(cleaned_up, kCloseCleanUpMs);
  return TRUE;
}

}  // namespace

StopSignals::StopSignals() {
  stop_requested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  cleaned_up = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

StopSignals::~StopSignals() {
  ::SetEvent(cleaned_up);
  ::SetConsoleCtrlHandler(on_console_event, FALSE);
}

std::optional<int> StopSignals::wait_for(std::chrono::milliseconds timeout) {
  const DWORD ms = timeout.count() <= 0 ? 0 : static_cast<DWORD>(timeout.count());
  if (::WaitForSingleObject(stop_requested, ms) != WAIT_OBJECT_0) return std::nullopt;
  note(static_cast<int>(requested_signal));
  return static_cast<int>(requested_signal);
}

void* StopSignals::event() const {
  return stop_requested;
}

std::string stop_signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "Ctrl-C";
    case SIGBREAK:
      return "Ctrl-Break";
    case kConsoleClosed:
      return "console close";
  }
  return "signal " + std::to_string(signal);
}

}  // namespace platform
