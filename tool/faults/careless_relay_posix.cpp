/*
 * Spawns a copy on the caller's own standard streams, then alternates between looking whether it
 * has ended and waiting for a signal. A request to stop ends that loop, and the handling decides
 * whether the copy is sent the signal, and whether it is waited for with a limit, without one or
 * not at all. The caller's signal mask is changed before the spawn and put back at the end.
 */
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "faults/careless_relay.h"
#include "handoff/contract.h"
#include "platform/process_handover.h"

extern char** environ;

namespace tool::faults {
namespace {

int exit_code_of(int status) {
  // Without WUNTRACED, waitpid reports only children that have ended, so one that did not exit was
  // ended by a signal: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t start_copy(const std::filesystem::path& copy, const std::vector<std::string>& args,
                 int& error) {
  std::vector<std::string> words = {copy.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  // The copy would otherwise inherit the mask that careless_relay blocks before the spawn, and a
  // stop signal passed on to it would stay pending.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The switch travels in this process's own environment, which the spawn hands over; it is unset
  // right after so that later children do not inherit it.
  const std::string child_switch(handoff::kHandoffChild);
  ::setenv(child_switch.c_str(), std::string(handoff::kSwitchOn).c_str(), 1);
  pid_t pid = 0;
  error = ::posix_spawn(&pid, copy.c_str(), nullptr, &attributes, argv.data(), environ);
  ::unsetenv(child_switch.c_str());
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Waits for `pid` to end, or, with `grace`, at most that long before it is
// killed.
int wait_for_copy(pid_t pid, std::optional<std::chrono::seconds> grace) {
  const auto kill_at = std::chrono::steady_clock::now() + grace.value_or(std::chrono::seconds(0));
  int status = 0;
  while (::waitpid(pid, &status, grace ? WNOHANG : 0) == 0) {
    if (std::chrono::steady_clock::now() >= kill_at) {
      ::kill(pid, SIGKILL);
      // With no grace left the next waitpid blocks until the killed copy is reaped, so the kill is
      // sent once.
      grace.reset();
    }
    ::usleep(10000);
  }
  return status;
}

}  // namespace

std::error_code careless_relay(const std::filesystem::path& copy,
                               const std::vector<std::string>& args, int& exit_code,
                               platform::StopSignals& stop, StopHandling handling) {
  sigset_t waited = stop.signals();
  sigaddset(&waited, SIGCHLD);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &waited, &previous);
  int error = 0;
  const pid_t pid = start_copy(copy, args, error);
  std::error_code result;
  if (error != 0) result = {error, std::generic_category()};
  while (!result) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exit_code = exit_code_of(status);
      break;
    }
    // The wait ends after a tenth of a second, so the copy's end is noticed even when no SIGCHLD
    // arrives.
    const timespec look_again{0, 100000000};
    const int signal = ::sigtimedwait(&waited, nullptr, &look_again);
    if (signal <= 0 || signal == SIGCHLD) continue;
    stop.note(signal);
    // This break leaves the copy running and exit_code as the caller set it.
    if (handling == StopHandling::passes_on_sigterm_only && signal != SIGTERM) break;
    ::kill(pid, signal);
    const bool bounded = handling == StopHandling::passes_on_sigterm_only;
    exit_code = exit_code_of(
        wait_for_copy(pid, bounded ? std::optional(platform::kChildStopGrace) : std::nullopt));
    break;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace tool::faults
