// Interruptions on POSIX systems: SIGINT, SIGTERM and SIGHUP are blocked in
// every thread and taken by one watcher thread with sigwait, so that the
// clean-up runs as ordinary code rather than in a signal handler.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "runner/interruption.h"

namespace suite {
namespace {

struct Interruption {
  int signal;
  const char* name;
};

constexpr Interruption kInterruptions[] = {
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
};

const char* name_of(int signal) {
  for (const Interruption& interruption : kInterruptions) {
    if (interruption.signal == signal) return interruption.name;
  }
  return "a signal";
}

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
  for (const Interruption& interruption : kInterruptions) {
    if (!ignored(interruption.signal)) ::sigaddset(&set, interruption.signal);
  }
  // Threads started from now on inherit the mask; tools start with an empty one.
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, keep_dirs] {
    int signal = 0;
    while (::sigwait(&set, &signal) != 0) {
    }
    // A second one now takes its default action: the suite ends at once.
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    clean_up_after_interruption(name_of(signal), keep_dirs);
    ::_exit(128 + signal);
  }).detach();
}

}  // namespace suite
