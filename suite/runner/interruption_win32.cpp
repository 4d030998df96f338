// Interruptions on Windows: a console control handler, which the system
// calls on a thread of its own for Ctrl-C, Ctrl-Break and closing the
// console.
#include <windows.h>

#include <atomic>

#include "runner/interruption.h"

namespace suite {
namespace {

struct Interruption {
  DWORD event;
  const char* name;
  UINT status;  // 128 + the number of the POSIX signal of the same sense
};

constexpr Interruption kInterruptions[] = {
    {CTRL_C_EVENT, "Ctrl-C", 128 + 2},
    {CTRL_BREAK_EVENT, "Ctrl-Break", 128 + 21},
    {CTRL_CLOSE_EVENT, "closing the console", 128 + 1},
};

// Global because the handler has no other way in: set once, before the
// handler is installed.
bool keep_dirs_on_interruption = false;
std::atomic<bool> cleaning_up{false};

BOOL WINAPI on_console_event(DWORD event) {
  for (const Interruption& interruption : kInterruptions) {
    if (interruption.event != event) continue;
    if (!cleaning_up.exchange(true)) {
      clean_up_after_interruption(interruption.name, keep_dirs_on_interruption);
    }
    ::ExitProcess(interruption.status);  // a second interruption: at once
  }
  return FALSE;
}

}  // namespace

void handle_interruptions(bool keep_dirs) {
  keep_dirs_on_interruption = keep_dirs;
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace suite
