// Interruptions on POSIX systems: the requests to stop (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) are blocked in every thread and taken by one watcher
// thread with sigwait, so that the clean-up runs as ordinary code rather
// than in a signal handler.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/stop_signals.h"
#include "runner/interruption.h"

namespace suite {
namespace {

// Linux keeps a blocked signal pending even when it is ignored, so the ones
// that the suite's parent ignores (nohup's SIGHUP) are left out.
bool ignored(int signal) {
  struct sigaction action {};
  return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

void handle_interruptions(bool keep_dirs) {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal : platform::kStopSignals) {
    if (!ignored(signal)) ::sigaddset(&set, signal);
  }
  // Threads started from now on inherit the mask; tools start with an empty one.
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, keep_dirs] {
    int signal = 0;
    while (::sigwait(&set, &signal) != 0) {
    }
    // A second one now takes its default action: the suite ends at once.
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    clean_up_after_interruption(platform::stop_signal_name(signal), keep_dirs);
    ::_exit(128 + signal);
  }).detach();
}

}  // namespace suite
