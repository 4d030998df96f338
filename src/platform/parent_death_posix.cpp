#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>

#include "platform/detail/parent_death_posix.h"
#include "platform/detail/spawn_posix.h"

namespace platform::posix {
namespace {

std::error_code errno_error() {
  return {errno, std::system_category()};
}

// Every descriptor from 3 up but `kept`. Only system calls: this runs
// between fork and exec.
void close_others(int kept, long max_fd) {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3U, static_cast<unsigned>(kept - 1), 0U) == 0 &&
      ::syscall(SYS_close_range, static_cast<unsigned>(kept + 1), ~0U, 0U) == 0)
    return;
#endif
  for (int fd = 3; fd < max_fd; ++fd) {
    if (fd != kept) ::close(fd);
  }
}

// The child's side, between fork and exec: async-signal-safe calls only.
// On failure the errno goes to `report` and the child ends.
[[noreturn]] void become_program(const char* program, ExecVectors& vectors,
                                 const std::array<int, 3>& stdio, int report, pid_t parent,
                                 long max_fd, bool own_session) {
  struct sigaction fresh {};
  fresh.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal)
    ::sigaction(signal, &fresh, nullptr);  // SIGKILL and SIGSTOP refuse, as they may
#ifdef __linux__
  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(127);
#else
  (void)parent;
#endif
  int error = 0;
  if (own_session && ::setsid() < 0) error = errno;
  for (int fd = 0; fd < 3 && error == 0; ++fd) {
    if (stdio[static_cast<std::size_t>(fd)] != fd &&
        ::dup2(stdio[static_cast<std::size_t>(fd)], fd) < 0)
      error = errno;
  }
  if (error == 0) {
    close_others(report, max_fd);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, vectors.argv(), vectors.envp());
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

}  // namespace

std::error_code spawn_ending_with_parent(const ProcessOptions& options,
                                         const std::array<int, 3>& stdio, pid_t& pid,
                                         bool own_session) {
  ExecVectors vectors(options.program, options.args, options.env);
  // Close-on-exec: it ends at a successful exec, so that an empty read
  // means the program runs. Kept above the standard streams, which the
  // child overwrites.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return errno_error();
  int report = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
  ::close(ends[1]);
  if (report < 0) {
    const std::error_code error = errno_error();
    ::close(ends[0]);
    return error;
  }
  const pid_t parent = ::getpid();
  const long max_fd = ::sysconf(_SC_OPEN_MAX);
  pid = ::fork();
  if (pid == 0)
    become_program(options.program.c_str(), vectors, stdio, report, parent,
                   max_fd > 0 ? max_fd : 1024, own_session);
  const int fork_errno = errno;
  ::close(report);
  if (pid < 0) {
    ::close(ends[0]);
    return {fork_errno, std::system_category()};
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(ends[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(ends[0]);
  if (got <= 0) return {};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {error, std::system_category()};
}

}  // namespace platform::posix
