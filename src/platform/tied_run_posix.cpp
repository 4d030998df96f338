#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "platform/detail/parent_death_posix.h"
#include "platform/stop_signals.h"
#include "platform/tied_run.h"

namespace platform {

std::error_code run_tied(const std::filesystem::path& program, const std::vector<std::string>& args,
                         int& exit_code) {
  // Held from before the start, so that neither the child's end nor a
  // request can slip between a look and the wait.
  sigset_t waited;
  ::sigemptyset(&waited);
  for (int signal : kStopSignals)
    ::sigaddset(&waited, signal);
  ::sigaddset(&waited, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &waited, nullptr);
  ProcessOptions options{program, args, {}, std::nullopt};
  pid_t pid = 0;
  if (auto error = posix::spawn_ending_with_parent(options, {0, 1, 2}, pid, false)) return error;
  bool passed_on = false;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return {};
    }
    if (ended < 0 && errno != EINTR) return {errno, std::generic_category()};
    // SIGCHLD wakes the wait; the timeout only bounds a missed one.
    const timespec limit{1, 0};
    const int signal = ::sigtimedwait(&waited, nullptr, &limit);
    if (signal > 0 && signal != SIGCHLD && !passed_on) {
      ::kill(pid, signal);
      passed_on = true;
    }
  }
}

}  // namespace platform
