// Whether a process the tests know by pid is still running, for the
// runner's and the scopes' tests on POSIX systems.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace platform_testing {

// Running: it exists and has not ended (a zombie has).
inline bool running(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text(std::istreambuf_iterator<char>(stat), {});
  const auto state = text.rfind(") ");
  return state == std::string::npos || text.compare(state + 2, 1, "Z") != 0;
}

// Gone altogether: ended and reaped.
inline bool gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// True once `pid` has ended, within a few seconds.
inline bool ends_soon(pid_t pid) {
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       std::chrono::steady_clock::now() < until;) {
    if (!running(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace platform_testing
