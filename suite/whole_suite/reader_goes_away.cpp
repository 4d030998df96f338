// reader_goes_away STREAMS UNTIL PROGRAM [ARG...]: runs PROGRAM with its
// stdout ("out") or its stdout and stderr ("both") on a pipe whose reader
// goes away as `| head` does: at once when UNTIL is empty, else once it has
// read UNTIL (what it read before is copied to this program's stdout). Then
// waits for PROGRAM and exits with its exit code, or 128 + the number of the
// signal that ended it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Reads until `until` has been seen (or the pipe ends), copying to stdout.
void read_until(int fd, std::string_view until) {
  std::string seen;
  char buffer[4096];
  while (seen.find(until) == std::string::npos) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    seen.append(buffer, static_cast<std::size_t>(count));
    (void)!::write(STDOUT_FILENO, buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: reader_goes_away out|both UNTIL PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  const bool both = std::string_view(argv[1]) == "both";
  const std::string_view until = argv[2];
  int fds[2];
  if (::pipe(fds) != 0) {
    std::perror("pipe");
    return 2;
  }
  // Gone before the program starts: its very first write finds no reader.
  if (until.empty()) ::close(fds[0]);
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    if (both) ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[1]);
    if (!until.empty()) ::close(fds[0]);
    ::execv(argv[3], argv + 3);
    std::perror(argv[3]);
    ::_exit(127);
  }
  ::close(fds[1]);
  if (!until.empty()) {
    read_until(fds[0], until);
    ::close(fds[0]);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
