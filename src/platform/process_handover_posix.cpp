#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/detail/spawn_posix.h"
#include "platform/process_handover.h"

namespace platform {
namespace {

class SignalMaskScope {
 public:
  explicit SignalMaskScope(const sigset_t& block) {
    pthread_sigmask(SIG_BLOCK, &block, &previous_);
  }
  ~SignalMaskScope() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// Waits for `pid` while the signals in `waited` (SIGCHLD and the requests
// to stop) are held. A request to stop is passed on to the child, which
// then has kChildStopGrace before it is killed.
std::error_code wait_passing_stops(pid_t pid, const sigset_t& waited, StopSignals* stop,
                                   ChildOnStop on_stop, int& status) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  constexpr auto kNever = Clock::time_point::max();
  auto kill_at = kNever;
  for (;;) {
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return {};
    if (ended < 0 && errno != EINTR) return {errno, std::generic_category()};
    if (Clock::now() >= kill_at) {
      ::kill(pid, SIGKILL);
      kill_at = kNever;
    }
    // SIGCHLD wakes the wait; the timeout only bounds a missed one.
    milliseconds timeout(1000);
    if (kill_at != kNever) {
      timeout = std::clamp(std::chrono::ceil<milliseconds>(kill_at - Clock::now()), milliseconds(0),
                           timeout);
    }
    const timespec limit{static_cast<time_t>(timeout.count() / 1000),
                         static_cast<long>(timeout.count() % 1000) * 1000000};
    const int signal = ::sigtimedwait(&waited, nullptr, &limit);
    if (signal > 0 && signal != SIGCHLD) {
      if (stop) stop->note(signal);
      if (stop && on_stop == ChildOnStop::left_running) return {};
      ::kill(pid, signal);
      if (stop && on_stop == ChildOnStop::not_waited) return {};
      if (kill_at == kNever) kill_at = Clock::now() + kChildStopGrace;
    }
  }
}

}  // namespace

std::error_code replace_process(const std::filesystem::path& program,
                                const std::vector<std::string>& args, const EnvAdditions& env) {
  posix::ExecVectors vectors(program, args, env);
  ::execve(program.c_str(), vectors.argv(), vectors.envp());
  return {errno, std::generic_category()};
}

std::error_code run_sharing_stdio(const std::filesystem::path& program,
                                  const std::vector<std::string>& args, const EnvAdditions& env,
                                  int& exit_code, StopSignals* stop, ChildOnStop on_stop,
                                  ChildGroup group) {
  posix::ExecVectors vectors(program, args, env);
  // SIGCHLD is held from before the start, so that the child's end cannot
  // slip between a look at it and the wait for a signal.
  sigset_t waited = stop ? stop->signals() : sigset_t{};
  if (!stop) sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  const SignalMaskScope hold_child_end(waited);
  posix::SpawnAttributes attributes;
  int error = posix::start_with_fresh_signals(
      attributes, group == ChildGroup::its_own ? POSIX_SPAWN_SETPGROUP : 0);
  pid_t pid = 0;
  if (error == 0) {
    error = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes.value, vectors.argv(),
                          vectors.envp());
  }
  if (error != 0) return {error, std::generic_category()};
  int status = 0;
  if (auto error = wait_passing_stops(pid, waited, stop, on_stop, status)) return error;
  // A child ended by a signal reports 128 + the signal, as shells do.
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {};
}

}  // namespace platform
