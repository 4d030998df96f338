// Running a program on Windows: CreateProcessW, suspended, into a job object
// of the run's own (nested in the open scope's job), with three fresh pipes
// as the only handles it inherits and an environment block built here; one
// reader thread per output pipe and one that waits for the exit.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/child_environment.h"
#include "platform/detail/inherited_handles_win32.h"
#include "platform/detail/process_start_win32.h"
#include "platform/detail/run_registry_win32.h"
#include "platform/detail/running_process_state.h"
#include "platform/last_error_win32.h"
#include "platform/process.h"
#include "platform/win32_handle.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long output is still read once the program has exited, for whatever it
// left running with the pipes open. What the program wrote before its exit is
// in the pipes already; this only lets a descendant finish its last writes.
constexpr milliseconds kGracePeriod{200};
// A reader that a cancellation missed (it was between two reads) is asked
// again this often until it has stopped.
constexpr DWORD kCancelRetryMs = 10;
// The exit code of a program ended at its time limit, as a plain error exit.
constexpr UINT kTimeLimitExitCode = 1;
// How long the exit watch may take to see a program whose job was ended.
constexpr milliseconds kEndedExitWait{10000};

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

// Neither end is inheritable yet; the child's ends become so just before the
// start, and only the handle list lets them through, so a run started at the
// same moment on another thread never sees this run's pipes.
std::error_code open_pipe(Pipe& pipe) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 64 * 1024)) return last_error();
  pipe.read.reset(read);
  pipe.write.reset(write);
  return {};
}

}  // namespace

// The parts of a run that its Win32Run holds: in a named namespace,
// since a type of external linkage must not hold one of internal linkage.
namespace win32_run_parts {

// The run's job: registered from the start of the run to its end, and ended
// with the run when the run is a scope of its own.
struct RunJob {
  UniqueHandle job;
  bool in_scope = false;
  RunJob() = default;
  RunJob(const RunJob&) = delete;
  RunJob& operator=(const RunJob&) = delete;
  ~RunJob() {
    if (!job) return;
    if (!in_scope) win32_runs::end_job(job.get(), kTimeLimitExitCode);
    win32_runs::finish_run(std::move(job));
  }
};

}  // namespace win32_run_parts

namespace {

// Starts the program suspended, puts it into the run's job and only then
// lets it run, so that everything it starts belongs to the job too.
std::error_code start(const ProcessOptions& options, HANDLE in, HANDLE out, HANDLE err,
                      win32_run_parts::RunJob& job, UniqueHandle& process) {
  // Exactly the three pipe ends are inherited: inheritable from here on, and
  // the only handles the attribute list names.
  for (HANDLE handle : {in, out, err}) {
    if (!::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
      return last_error();
  }
  InheritedHandles inherited;
  if (auto error = inherited.init({in, out, err})) return error;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in;
  startup.StartupInfo.hStdOutput = out;
  startup.StartupInfo.hStdError = err;
  startup.lpAttributeList = inherited.list();

  std::wstring line = command_line(options.program, options.args, CP_UTF8);
  std::wstring environment = environment_block(options.env, CP_UTF8);
  PROCESS_INFORMATION info{};
  const auto create = [&](HANDLE& created) -> std::error_code {
    const DWORD flags =
        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    if (!::CreateProcessW(options.program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                          environment.data(), nullptr, &startup.StartupInfo, &info)) {
      return last_error();
    }
    created = info.hProcess;
    return {};
  };
  HANDLE created = nullptr;
  std::error_code error = win32_runs::start_run(create, created, job.job, job.in_scope);
  process.reset(created);
  const UniqueHandle thread(info.hThread);
  if (!error && ::ResumeThread(thread.get()) == DWORD(-1)) error = last_error();
  if (error && process) ::TerminateProcess(process.get(), kTimeLimitExitCode);
  return error;
}

}  // namespace

namespace win32_run_parts {

// Reads one pipe to its end on a thread of its own, so that a program that
// writes much to either stream never blocks on the other.
class Reader {
 public:
  Reader(UniqueHandle pipe, RunProgress& progress, bool is_err)
      : pipe_(std::move(pipe)), progress_(progress), is_err_(is_err) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { stop(); }

  std::error_code start() {
    thread_.reset(::CreateThread(nullptr, 0, &Reader::entry, this, 0, nullptr));
    return thread_ ? std::error_code() : last_error();
  }

  HANDLE thread() const { return thread_.get(); }

  // Ends a read that still waits for a writer who left the pipe open.
  void stop() {
    if (!thread_) return;
    stopping_ = true;
    while (::WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT) {
      ::CancelSynchronousIo(thread_.get());
      ::WaitForSingleObject(thread_.get(), kCancelRetryMs);
    }
    thread_.reset();
  }

 private:
  static DWORD WINAPI entry(void* self) {
    static_cast<Reader*>(self)->read_all();
    return 0;
  }

  void read_all() {
    char buffer[64 * 1024];
    while (!stopping_) {
      DWORD count = 0;
      if (!::ReadFile(pipe_.get(), buffer, sizeof buffer, &count, nullptr)) {
        // A cancellation that came before `stopping_` was set is retried.
        if (::GetLastError() == ERROR_OPERATION_ABORTED) continue;
        return;  // ERROR_BROKEN_PIPE: every writer has closed its end
      }
      progress_.add_output(is_err_, buffer, count);
    }
  }

  UniqueHandle pipe_;
  RunProgress& progress_;
  const bool is_err_;
  std::atomic<bool> stopping_{false};
  UniqueHandle thread_;
};

}  // namespace win32_run_parts

namespace {

DWORD wait_ms(std::optional<Clock::time_point> until) {
  if (!until) return INFINITE;
  const auto left = std::chrono::ceil<milliseconds>(*until - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<milliseconds::rep>(left, 0, INFINITE - 1));
}

// Waits for the program's exit, ending its job (the tool's whole tree) at
// the time limit.
std::error_code wait_for_exit(HANDLE process, HANDLE job, std::optional<milliseconds> limit,
                              ProcessResult& result) {
  std::optional<Clock::time_point> deadline;
  if (limit) deadline = Clock::now() + *limit;
  for (;;) {
    const DWORD waited = ::WaitForSingleObject(process, wait_ms(deadline));
    if (waited == WAIT_OBJECT_0) break;
    if (waited == WAIT_FAILED) return last_error();
    if (deadline && Clock::now() >= *deadline) {
      result.timed_out = true;
      if (auto error = win32_runs::end_job(job, kTimeLimitExitCode)) return error;
      deadline.reset();  // now wait for the termination to complete
    }
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) return last_error();
  result.exit_code = static_cast<int>(code);
  return {};
}

}  // namespace

namespace {

// Destroyed from the last member up: the readers stop before the run's job
// is closed, and the process handle goes last (the progress they write to,
// in the base, after all of them).
struct Win32Run final : RunningProcess::State {
  void end_all() override { win32_runs::end_job(job.job.get(), kTimeLimitExitCode); }

  UniqueHandle process;
  win32_run_parts::RunJob job;
  std::optional<win32_run_parts::Reader> out_reader;
  std::optional<win32_run_parts::Reader> err_reader;
  std::thread exit_watch;
  // Set by the exit watch before it ends; read after joining it.
  std::error_code wait_error;
  ProcessResult exit;
  // terminate() or kill() ended the program: its exit code is the suite's.
  bool ended_by_suite = false;
};

Win32Run& win32_run(RunningProcess::State& state) {
  return static_cast<Win32Run&>(state);
}

}  // namespace

std::int64_t RunningProcess::id() const {
  return ::GetProcessId(win32_run(*state_).process.get());
}

std::error_code RunningProcess::terminate(milliseconds) {
  win32_run(*state_).ended_by_suite = !wait_for_exit(Clock::now());
  if (auto error = win32_runs::end_job(win32_run(*state_).job.job.get(), kTimeLimitExitCode))
    return error;
  wait_for_exit(Clock::now() + kEndedExitWait);
  return {};
}

std::error_code RunningProcess::kill() {
  win32_run(*state_).ended_by_suite = !wait_for_exit(Clock::now());
  if (!::TerminateProcess(win32_run(*state_).process.get(), kTimeLimitExitCode))
    return last_error();
  return {};
}

std::error_code RunningProcess::finish(ProcessResult& result) {
  result = ProcessResult{};
  const std::unique_ptr<State> owned = std::move(state_);
  Win32Run* const state = &win32_run(*owned);
  state->exit_watch.join();
  if (state->wait_error) {
    win32_runs::end_job(state->job.job.get(), kTimeLimitExitCode);
    return state->wait_error;
  }
  const HANDLE readers[] = {state->out_reader->thread(), state->err_reader->thread()};
  ::WaitForMultipleObjects(2, readers, TRUE, static_cast<DWORD>(kGracePeriod.count()));
  state->out_reader->stop();
  state->err_reader->stop();
  result.exit_code = state->exit.exit_code;
  result.timed_out = state->exit.timed_out;
  result.ended_by_suite = state->ended_by_suite && !result.timed_out;
  state->progress.take_output(result);
  return {};
}

std::error_code start_process(const ProcessOptions& options, RunningProcess& run) {
  Pipe in;
  Pipe out;
  Pipe err;
  for (Pipe* pipe : {&in, &out, &err}) {
    if (auto error = open_pipe(*pipe)) return error;
  }
  auto state = std::make_unique<Win32Run>();
  state->progress.keep_at_most(options.kept_stream_bytes);
  if (auto error = start(options, in.read.get(), out.write.get(), err.write.get(), state->job,
                         state->process))
    return error;
  // The child holds its own ends now. Closing ours gives it an empty input and
  // lets the output pipes end when the child and its descendants are done.
  in = Pipe{};
  out.write.reset();
  err.write.reset();

  state->out_reader.emplace(std::move(out.read), state->progress, false);
  state->err_reader.emplace(std::move(err.read), state->progress, true);
  std::error_code error = state->out_reader->start();
  if (!error) error = state->err_reader->start();
  if (error) {
    win32_runs::end_job(state->job.job.get(), kTimeLimitExitCode);
    return error;
  }
  Win32Run* const watched = state.get();
  const auto limit = options.time_limit;
  state->exit_watch = std::thread([watched, limit] {
    watched->wait_error =
        wait_for_exit(watched->process.get(), watched->job.job.get(), limit, watched->exit);
    watched->progress.set_exited();
  });
  run = RunningProcess(std::move(state));
  return {};
}

}  // namespace platform
