// Requests from outside to stop: SIGINT, SIGTERM, SIGHUP and SIGQUIT on
// POSIX (kStopSignals); Ctrl-C, Ctrl-Break and closing the console on
// Windows. SIGKILL and SIGSTOP cannot be taken. While a
// StopSignals exists they do not end the process at once but come out of
// `wait_for`, so that the tool can give back what it holds and end on its
// normal path.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

namespace platform {

#ifndef _WIN32
// The signals that ask a process to stop, from a terminal (Ctrl-C,
// Ctrl-\\, a hangup) or another process: each ends the tool, the suite and
// the check command on their normal paths, with their clean-up, and is
// passed on as it came.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
#endif

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits up to `timeout` for a request to stop; its signal number (on
  // Windows: SIGINT for Ctrl-C, SIGBREAK for Ctrl-Break, SIGHUP's number
  // for a closing console), or nullopt.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);

  // The first request to stop that came, through `wait_for` or `note`.
  std::optional<int> received() const { return received_; }
  // For whoever waits for these signals in another way (a relay waiting
  // for its child).
  void note(int signal) {
    if (!received_) received_ = signal;
  }

#ifdef _WIN32
  void* event() const;  // a HANDLE, signalled while a stop is requested
#else
  const sigset_t& signals() const {
    return signals_;
  }
#endif

 private:
  std::optional<int> received_;
#ifndef _WIN32
  sigset_t signals_;
  sigset_t previous_mask_;
#endif
};

// "SIGTERM", "SIGINT", ... for a request to stop; "signal N" for another.
std::string stop_signal_name(int signal);

// The exit status of a process that ended on a request to stop, as shells
// report a process ended by that signal.
inline int stopped_exit_code(int signal) {
  return 128 + signal;
}

}  // namespace platform
