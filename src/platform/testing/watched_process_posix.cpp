/*
 * Watches a process by its pid alone: signal 0 delivers nothing and only tests that the pid
 * exists. A zombie still passes that test, so on Linux its stat entry is read as well. The
 * destructor and ends_soon both rely on running() for the answer.
 */
#include "platform/testing/watched_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#ifdef __linux__
#include "platform/detail/proc_stat_linux.h"
#endif

namespace platform_testing {

WatchedProcess::WatchedProcess(const std::string& line) : id_(std::atoll(line.c_str())) {
  EXPECT_GT(id_, 0) << "no pid in '" << line << "'";
}

WatchedProcess::~WatchedProcess() {
  if (running()) ::kill(static_cast<pid_t>(id_), SIGKILL);
}

bool WatchedProcess::running() const {
  // A pid of 0 or below must not reach kill, where it would address a group of processes.
  if (id_ <= 0 || ::kill(static_cast<pid_t>(id_), 0) != 0) return false;
#ifdef __linux__
  const auto stat = platform::linux_proc::read_proc_stat(static_cast<pid_t>(id_));
  return !stat || !stat->zombie;
#else
  return true;
#endif
}

bool WatchedProcess::ends_soon() const {
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       std::chrono::steady_clock::now() < until;) {
    if (!running()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool WatchedProcess::gone() const {
  return id_ <= 0 || (::kill(static_cast<pid_t>(id_), 0) != 0 && errno == ESRCH);
}

}  // namespace platform_testing
