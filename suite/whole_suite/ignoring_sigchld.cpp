// ignoring_sigchld PROGRAM [ARG...]: runs PROGRAM with SIGCHLD ignored, as a
// parent that ignores it leaves it to what it starts (the disposition
// survives exec).
#include <signal.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: ignoring_sigchld PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  ::signal(SIGCHLD, SIG_IGN);
  ::execv(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
