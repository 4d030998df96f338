#include <pthread.h>

#include <cerrno>

#include "platform/stop_signals.h"

namespace platform {

StopSignals::StopSignals() {
  sigemptyset(&signals_);
  for (const int signal : kStopSignals)
    sigaddset(&signals_, signal);
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_mask_);
}

// A request that came after the last wait is delivered here and ends the
// process as it would have at once, now that nothing is held any more.
StopSignals::~StopSignals() {
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

std::optional<int> StopSignals::wait_for(std::chrono::milliseconds timeout) {
  if (timeout < std::chrono::milliseconds(0)) timeout = {};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  const timespec limit{static_cast<time_t>(seconds.count()),
                       static_cast<long>((timeout - seconds).count() * 1000000)};
  const int signal = ::sigtimedwait(&signals_, nullptr, &limit);
  if (signal < 0) return std::nullopt;  // EAGAIN: none came; EINTR: ask again later
  note(signal);
  return signal;
}

std::string stop_signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
  }
  return "signal " + std::to_string(signal);
}

}  // namespace platform
