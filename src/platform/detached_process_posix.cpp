// The classic double fork: the middle process calls setsid and exits, so the
// detached program has neither our process group nor a parent of ours.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/detached_process.h"
#include "platform/detail/spawn_posix.h"

namespace platform {
namespace {

// In the forked grandchild: only calls that are safe after a fork.
[[noreturn]] void exec_detached(const std::filesystem::path& program, posix::ExecVectors& vectors) {
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd)
      ::dup2(null, fd);
    if (null > 2) ::close(null);
  }
  ::execve(program.c_str(), vectors.argv(), vectors.envp());
  ::_exit(127);
}

}  // namespace

std::error_code start_detached(const std::filesystem::path& program,
                               const std::vector<std::string>& args) {
  posix::ExecVectors vectors(program, args, {});  // built before the fork
  const pid_t middle = ::fork();
  if (middle < 0) return {errno, std::generic_category()};
  if (middle == 0) {
    ::setsid();
    if (::fork() == 0) exec_detached(program, vectors);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return {};
}

}  // namespace platform
