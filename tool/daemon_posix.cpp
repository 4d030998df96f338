// The classic double fork: the middle process calls setsid and exits, so the
// daemon has neither our process group nor a parent of ours.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "daemon.h"
#include "self_exe.h"

namespace tool {
namespace {

[[noreturn]] void exec_daemon(const std::string& self, const std::string& id) {
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd)
      ::dup2(null, fd);
    if (null > 2) ::close(null);
  }
  std::string perch = id + "-daemon";
  std::string words[] = {"vesk", "poll", perch, "listen", "--pulse-interval", "30"};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(),
                  words[4].data(), words[5].data(), nullptr};
  ::execv(self.c_str(), argv);
  ::_exit(127);
}

}  // namespace

void leave_daemon(const std::string& id) {
  std::error_code error;
  const std::string self = current_executable(error).string();
  if (error) return;
  const pid_t middle = ::fork();
  if (middle != 0) {
    int status = 0;
    while (middle > 0 && ::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return;
  }
  ::setsid();
  if (::fork() == 0) exec_daemon(self, id);
  ::_exit(0);
}

}  // namespace tool
