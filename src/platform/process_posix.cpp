// Running a program on POSIX systems: posix_spawn into a session and process
// group of its own with three fresh pipes as its only descriptors, then one
// poll loop, on a reader thread of the run's own, that reads both output
// pipes and watches for the exit. Every run is registered with the process scopes
// (run_registry_posix.h), which end what it leaves.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <thread>

#include "platform/detail/parent_death_posix.h"
#include "platform/detail/process_posix_internal.h"
#include "platform/detail/run_registry_posix.h"
#include "platform/detail/running_process_state.h"
#include "platform/detail/spawn_posix.h"
#include "platform/process.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long output is still read once the program has exited, for whatever it
// left running with the pipes open. What the program wrote before its exit is
// in the pipes already; this only lets a descendant finish its last writes.
constexpr milliseconds kGracePeriod{200};
// Without a pidfd, poll wakes at least this often to ask for the exit.
constexpr milliseconds kExitCheckInterval{10};

std::error_code errno_error() {
  return {errno, std::system_category()};
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// Keeps a descriptor off 0, 1 and 2, where the child's dup2 sequence could
// overwrite it before its own turn (only when the suite's standard streams
// are closed).
std::error_code lift_above_stdio(Fd& fd) {
  if (fd.get() > STDERR_FILENO) return {};
  const int lifted = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (lifted < 0) return errno_error();
  fd.reset(lifted);
  return {};
}

// Close-on-exec from the start, so that a run started at the same moment on
// another thread never inherits this run's pipes.
std::error_code open_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno_error();
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  if (auto error = lift_above_stdio(pipe.read)) return error;
  return lift_above_stdio(pipe.write);
}

struct FileActions {
  posix_spawn_file_actions_t value;
  int error = ::posix_spawn_file_actions_init(&value);
  ~FileActions() {
    if (error == 0) ::posix_spawn_file_actions_destroy(&value);
  }
};

// The three pipe ends become the child's standard streams and every other
// descriptor is closed, close-on-exec or not.
int describe_streams(FileActions& actions, const Pipe& in, const Pipe& out, const Pipe& err) {
  int error = actions.error;
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions.value, in.read.get(), 0);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions.value, out.write.get(), 1);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions.value, err.write.get(), 2);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
  if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&actions.value, 3);
#endif
  return error;
}

// A session, and so a process group, of its own: a time limit ends everything
// the program started, and nothing it starts can move into this process's
// group (a process may join only groups of its own session), where the
// scope would take it for one of this process's own children. Default
// signal dispositions and an empty signal mask, whatever the suite itself
// uses.
#ifdef POSIX_SPAWN_SETSID
constexpr short kOwnGroup = POSIX_SPAWN_SETSID;
#else
constexpr short kOwnGroup = POSIX_SPAWN_SETPGROUP;  // pgroup 0: the program's own pid
#endif

int describe_attributes(posix::SpawnAttributes& attributes) {
  return posix::start_with_fresh_signals(attributes, kOwnGroup);
}

std::error_code spawn(const ProcessOptions& options, const Pipe& in, const Pipe& out,
                      const Pipe& err, pid_t& pid) {
  if (options.ends_with_this_process && posix::kHasParentDeathSignal) {
    return posix::spawn_ending_with_parent(options,
                                           {in.read.get(), out.write.get(), err.write.get()}, pid);
  }
  posix::ExecVectors vectors(options.program, options.args, options.env);
  FileActions actions;
  posix::SpawnAttributes attributes;
  int error = describe_streams(actions, in, out, err);
  if (error == 0) error = describe_attributes(attributes);
  if (error == 0) {
    error = ::posix_spawn(&pid, options.program.c_str(), &actions.value, &attributes.value,
                          vectors.argv(), vectors.envp());
  }
  return {error, std::system_category()};
}

// A descriptor that poll reports readable once the child has exited, or none
// where the system has no pidfds.
Fd open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return Fd();
#endif
}

// Whether `pid` has exited, leaving it unreaped: while it is a zombie its
// pid still names its process group, which may then be killed safely.
std::error_code has_exited(pid_t pid, bool& exited) {
  siginfo_t info{};
  int result;
  do {
    result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return errno_error();
  exited = info.si_pid == pid;
  return {};
}

struct Stream {
  Fd fd;
  bool is_err;
};

// One read per readiness, so that a stream that keeps writing cannot starve
// the other or the clock.
void read_some(Stream& stream, RunProgress& progress) {
  char buffer[64 * 1024];
  const ssize_t count = ::read(stream.fd.get(), buffer, sizeof buffer);
  if (count > 0) {
    progress.add_output(stream.is_err, buffer, static_cast<std::size_t>(count));
  } else if (count == 0 || errno != EINTR) {
    stream.fd.reset();
  }
}

// Milliseconds until `wake`, at most `cap`; -1 (no limit) when neither is set.
int poll_timeout(std::optional<Clock::time_point> wake, std::optional<milliseconds> cap) {
  std::optional<milliseconds> wait = cap;
  if (wake) {
    const auto left =
        std::max(milliseconds{0}, std::chrono::ceil<milliseconds>(*wake - Clock::now()));
    wait = wait ? std::min(*wait, left) : left;
  }
  if (!wait) return -1;
  return static_cast<int>(std::min<milliseconds::rep>(wait->count(), INT_MAX));
}

// Follows a run on its reader thread: reads both pipes and watches for the
// tool's exit, without reaping it, so that its pid keeps naming it (and its
// process group) for whoever ends it meanwhile.
class Follower {
 public:
  Follower(const posix::RunStart& start, Fd exit_fd, std::array<Stream, 2> streams,
           std::optional<milliseconds> limit, RunProgress& progress)
      : start_(start),
        exit_fd_(std::move(exit_fd)),
        streams_(std::move(streams)),
        progress_(progress) {
    if (limit) deadline_ = Clock::now() + *limit;
  }

  // Reads and waits until the tool has exited and its pipes have ended, or
  // the grace period after its exit is over. At the time limit the tool's
  // whole tree is ended at once, including what it started that has left
  // the tree already (adopted since the run started).
  std::error_code follow(bool& timed_out) {
    for (;;) {
      if (auto error = check_exit()) return error;
      if (!exited_ && deadline_ && Clock::now() >= *deadline_) {
        timed_out = true;
        deadline_.reset();
        posix::end_run_tree(start_.pid);
        posix::end_adopted(start_.adopted_before);
      }
      if (exited_ && (!any_stream_open() || Clock::now() >= read_until_)) return {};
      if (auto error = wait_for_events()) return error;
    }
  }

 private:
  std::error_code check_exit() {
    if (exited_) return {};
    auto error = has_exited(start_.pid, exited_);
    if (exited_) {
      read_until_ = Clock::now() + kGracePeriod;
      progress_.set_exited();
    }
    return error;
  }

  bool any_stream_open() const {
    return std::any_of(streams_.begin(), streams_.end(),
                       [](const Stream& stream) { return bool(stream.fd); });
  }

  std::error_code wait_for_events() {
    std::array<pollfd, 3> fds{};
    std::array<Stream*, 2> polled{};
    nfds_t count = 0;
    for (Stream& stream : streams_) {
      if (!stream.fd) continue;
      polled[count] = &stream;
      fds[count++] = {stream.fd.get(), POLLIN, 0};
    }
    if (!exited_ && exit_fd_) fds[count++] = {exit_fd_.get(), POLLIN, 0};

    const auto wake = exited_ ? std::optional(read_until_) : deadline_;
    const bool ask_periodically = !exited_ && !exit_fd_;
    const int timeout =
        poll_timeout(wake, ask_periodically ? std::optional(kExitCheckInterval) : std::nullopt);
    if (::poll(fds.data(), count, timeout) < 0)
      return errno == EINTR ? std::error_code{} : errno_error();
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (polled[i] != nullptr && fds[i].revents != 0) read_some(*polled[i], progress_);
    }
    return {};
  }

  posix::RunStart start_;
  Fd exit_fd_;
  std::array<Stream, 2> streams_;
  RunProgress& progress_;
  std::optional<Clock::time_point> deadline_;
  bool exited_ = false;  // the tool has exited; it is reaped when the run is finished
  Clock::time_point read_until_{};
};

}  // namespace

namespace {

struct PosixRun final : RunningProcess::State {
  void end_all() override { posix::end_run_tree(start.pid); }

  posix::RunStart start;
  std::thread reader;
  // Set by the reader thread before it ends; read after joining it.
  std::error_code follow_error;
  bool timed_out = false;
};

const PosixRun& posix_run(const RunningProcess::State& state) {
  return static_cast<const PosixRun&>(state);
}

}  // namespace

std::int64_t RunningProcess::id() const {
  return posix_run(*state_).start.pid;
}

// The tool is not reaped before finish(), so its pid names it until then.
std::error_code RunningProcess::terminate(milliseconds grace) {
  const pid_t pid = posix_run(*state_).start.pid;
  if (::kill(pid, SIGTERM) != 0) return errno_error();
  if (!wait_for_exit(Clock::now() + grace)) posix::end_run_tree(pid);
  return {};
}

std::error_code RunningProcess::kill() {
  return ::kill(posix_run(*state_).start.pid, SIGKILL) == 0 ? std::error_code() : errno_error();
}

// Ends what must not outlive the run (all of it for a run outside a scope,
// one that hit its limit or one that could not be followed), reaps the
// tool and fills in the result.
std::error_code RunningProcess::finish(ProcessResult& result) {
  result = ProcessResult{};
  const std::unique_ptr<State> owned = std::move(state_);
  auto* const state = static_cast<PosixRun*>(owned.get());
  state->reader.join();
  const std::error_code error = state->follow_error;
  result.timed_out = state->timed_out;
  const bool end_everything = error || result.timed_out || !state->start.in_scope;
  if (end_everything) posix::end_run_tree(state->start.pid);
  int status = 0;
  const std::error_code reaped = posix::finish_run(state->start.pid, status);
  if (end_everything) posix::end_adopted(state->start.adopted_before);
  state->progress.take_output(result);
  if (error || reaped) return error ? error : reaped;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return {};
}

namespace posix {

std::error_code start_process(const ProcessOptions& options, RunningProcess& run, ExitWatch watch) {
  Pipe in;
  Pipe out;
  Pipe err;
  for (Pipe* pipe : {&in, &out, &err}) {
    if (auto error = open_pipe(*pipe)) return error;
  }
  auto state = std::make_unique<PosixRun>();
  state->progress.keep_at_most(options.kept_stream_bytes);
  const auto spawn_tool = [&](pid_t& pid) { return spawn(options, in, out, err, pid); };
  if (auto error = posix::start_run(spawn_tool, options.time_limit.has_value(), state->start))
    return error;
  // The child holds its own ends now. Closing ours gives it an empty input and
  // lets the output pipes end when the child and its descendants are done.
  in = Pipe{};
  out.write.reset();
  err.write.reset();

  Fd exit_fd = watch == ExitWatch::pidfd ? open_pidfd(state->start.pid) : Fd();
  Follower follower(state->start, std::move(exit_fd),
                    {Stream{std::move(out.read), false}, Stream{std::move(err.read), true}},
                    options.time_limit, state->progress);
  PosixRun* const followed = state.get();
  state->reader = std::thread([followed, follower = std::move(follower)]() mutable {
    followed->follow_error = follower.follow(followed->timed_out);
    followed->progress.set_exited();
  });
  run = RunningProcess(std::move(state));
  return {};
}

std::error_code run_process(const ProcessOptions& options, ProcessResult& result, ExitWatch watch) {
  result = ProcessResult{};
  RunningProcess run;
  if (auto error = start_process(options, run, watch)) return error;
  return run.finish(result);
}

}  // namespace posix

std::error_code start_process(const ProcessOptions& options, RunningProcess& run) {
  return posix::start_process(options, run, posix::ExitWatch::pidfd);
}

}  // namespace platform
