#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/detail/last_error_posix.h"
#include "platform/detail/parent_death_posix.h"
#include "platform/stop_signals.h"
#include "platform/tied_run.h"

namespace platform {
namespace {

// How often the reader's take is looked for; its own look comes every 20
// ms or so.
constexpr timespec kTakeLook{0, 10'000'000};
// Bounds a wait for the program's end: SIGCHLD or a request ends it sooner.
constexpr timespec kEndLook{1, 0};

// Its parent-death signal says that the thread which started this process
// ended; the parent is gone once this process has a parent of another id.
bool parent_gone(pid_t parent) {
  return ::getppid() != parent;
}

// Until the program's end, passing the first request to stop on, or a
// SIGTERM once the parent is gone.
std::error_code wait_passing_one_request(pid_t pid, pid_t parent, const sigset_t& waited,
                                         int& exit_code) {
  bool passed_on = false;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return {};
    }
    if (ended < 0 && errno != EINTR) return detail::last_error();
    int signal = ::sigtimedwait(&waited, nullptr, &kEndLook);
    if ((signal <= 0 || signal == SIGCHLD) && parent_gone(parent)) signal = SIGTERM;
    if (signal > 0 && signal != SIGCHLD && !passed_on) {
      ::kill(pid, signal);
      passed_on = true;
    }
  }
}

// Gives the written file its final name, or makes an empty one, and waits
// until the reader has taken it or has gone.
std::error_code hand_over(const HandOver& files, pid_t parent, const sigset_t& waited) {
  if (parent_gone(parent)) return {};
  if (::rename(files.written.c_str(), files.handed.c_str()) != 0) {
    if (errno != ENOENT) return detail::last_error();
    const int fd =
        ::open(files.handed.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return detail::last_error();
    ::close(fd);
  }
  struct stat info {};
  while (!parent_gone(parent) && ::lstat(files.handed.c_str(), &info) == 0)
    ::sigtimedwait(&waited, nullptr, &kTakeLook);
  return {};
}

void remove_folder(const HandOver& files) {
  ::unlink(files.written.c_str());
  ::unlink(files.handed.c_str());
  if (::rmdir(files.dir.c_str()) == 0) return;
  std::error_code ignored;  // the program left more in it
  std::filesystem::remove_all(files.dir, ignored);
}

}  // namespace

std::error_code run_tied(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::optional<HandOver>& hand_over_files, TiedRun& result) {
  // Held from before the start, so that neither the child's end nor a
  // request can slip between a look and the wait; a parent that has ended
  // already left a SIGTERM pending.
  sigset_t waited;
  ::sigemptyset(&waited);
  for (int signal : kStopSignals)
    ::sigaddset(&waited, signal);
  ::sigaddset(&waited, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &waited, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t parent = ::getppid();
  if (hand_over_files && ::mkdir(hand_over_files->dir.c_str(), 0700) != 0)
    return detail::last_error();
  ProcessOptions options{program, args, {}, std::nullopt};
  pid_t pid = 0;
  std::error_code error = posix::spawn_ending_with_parent(options, {0, 1, 2}, pid, false);
  if (!error) error = wait_passing_one_request(pid, parent, waited, result.exit_code);
  if (hand_over_files) {
    if (!error) result.hand_over_error = hand_over(*hand_over_files, parent, waited);
    remove_folder(*hand_over_files);
  }
  return error;
}

}  // namespace platform
