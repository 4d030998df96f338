#include "faults/poll_faults.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace tool {

void ignore_sigterm_and_sighup() {
#ifndef _WIN32
  // Unblocked and ignored, they are dropped as they come, so that no wait
  // for a request to stop ever sees them.
  sigset_t dropped;
  sigemptyset(&dropped);
  for (const int signal : {SIGTERM, SIGHUP}) {
    ::signal(signal, SIG_IGN);
    sigaddset(&dropped, signal);
  }
  pthread_sigmask(SIG_UNBLOCK, &dropped, nullptr);
#endif
}

}  // namespace tool
