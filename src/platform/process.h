// Running a program with its standard streams captured, to its end or in
// the background: the process runner under every tool invocation of the
// suite.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/child_environment.h"

namespace platform {

// The most of each output stream that a run keeps unless its options say
// otherwise. A tool's real runs write
// a few kilobytes (markers, hints, the messages a scenario sends), so a run
// that goes beyond 16 MiB is broken; the bound keeps such a run from
// taking the suite's memory with it (a tool writing without end would
// otherwise take all of it). What comes after the bound is still read, so
// that the program never blocks on a full pipe, and counted, not kept.
inline constexpr std::size_t kKeptStreamBytes = 16 * 1024 * 1024;

struct ProcessOptions {
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program name
  // Added to this process's own environment; an addition replaces a
  // variable of the same name, and of two additions with one name the later
  // wins.
  EnvAdditions env;
  std::optional<std::chrono::milliseconds> time_limit;  // none: wait for the exit
  // The program is asked to end (SIGTERM) when this process ends in any
  // way, a SIGKILL included, so that it can clean up. Linux: a parent-death
  // signal, tied to the thread that starts the program, so start it from a
  // thread that lives as long as the process. Windows: always so, since
  // every run's job ends with this process (at once). Other POSIX systems:
  // not available.
  bool ends_with_this_process = false;
  // The most of each output stream that the run keeps; what comes after is
  // read and counted, not kept. A program that runs many runs at once (the
  // check command) keeps less of each.
  std::size_t kept_stream_bytes = kKeptStreamBytes;
};

// How a run ended is told by the first of: timed_out, signal,
// ended_by_suite, exit_code.
struct ProcessResult {
  std::optional<int> exit_code;  // none when it ended without one (POSIX: killed by a signal)
  bool timed_out = false;        // the time limit ended it
  std::optional<int> signal;     // POSIX: the signal that ended it
  bool ended_by_suite = false;   // Windows: terminate() or kill() ended it (exit code 1)
  std::string out;               // stdout, up to the options' kept_stream_bytes
  std::string err;               // stderr, up to the options' kept_stream_bytes
  std::uint64_t out_size = 0;    // every byte of stdout, kept or not
  std::uint64_t err_size = 0;    // every byte of stderr, kept or not
};

// Starts the program of `options` with an empty, closed standard input,
// reads stdout and stderr to their ends while waiting (keeping at most
// kept_stream_bytes of each), and returns the result. On POSIX the program
// starts in a session of its own, with default signal dispositions and an
// empty signal mask. What it leaves
// running belongs to the open process scope (process_scope.h) and ends with
// it; without one, it ends with the run. At the time limit the program and
// everything it started are ended at once (on Windows the exit code is then
// 1); a run that hit its limit is not an error. The error is set only when
// the program cannot be started or waited for (e.g. ENOENT for a missing
// program).
//
// Whatever the program leaves running with its output pipes open is read
// only briefly after the program itself has exited, so it cannot hold the
// run. The suite's own environment is never changed; runs may be started
// from several threads at once.
std::error_code run_process(const ProcessOptions& options, ProcessResult& result);

// A program started in the background by start_process. Its output is read
// as it comes, on threads of the run's own, so that no pipe fills and stalls
// the program while the suite does something else; its owner may look at
// the output so far, wait for news, end the program, and finish the run,
// which gives the same result as run_process. Movable; one owner thread.
class RunningProcess {
 public:
  using Clock = std::chrono::steady_clock;

  struct Progress {
    std::string out;             // stdout so far, up to kept_stream_bytes
    std::string err;             // stderr so far, up to kept_stream_bytes
    std::uint64_t out_size = 0;  // every byte of stdout so far, kept or not
    std::uint64_t err_size = 0;  // every byte of stderr so far, kept or not
    bool exited = false;
    std::uint64_t events = 0;  // counts the pieces of output and the exit
  };

  struct State;  // detail/running_process_state.h; each platform derives its own
  RunningProcess();
  explicit RunningProcess(std::unique_ptr<State> state);
  RunningProcess(RunningProcess&& other) noexcept;
  RunningProcess& operator=(RunningProcess&& other) noexcept;
  // A run that was not finished ends here with everything it started, as at
  // a time limit.
  ~RunningProcess();

  // Started and not finished yet.
  explicit operator bool() const { return state_ != nullptr; }
  // The system's id of the program's process.
  std::int64_t id() const;

  Progress progress() const;
  // Until something happened after `seen` events (Progress::events), or
  // `until`.
  void wait_for_news(std::uint64_t seen, Clock::time_point until) const;
  // Until the program has exited, or `until`; whether it has.
  bool wait_for_exit(Clock::time_point until) const;

  // Asks the program to end and gives it `grace` to do so before it and
  // everything it started are ended at once. POSIX: SIGTERM to the program
  // alone, so that it is the program that passes the request on. Windows:
  // a program without a console of its own has no request to take, so its
  // job (the program and everything it started) is ended at once.
  std::error_code terminate(std::chrono::milliseconds grace);
  // Ends the program alone at once, as a crash would (POSIX: SIGKILL;
  // Windows: TerminateProcess); what it started runs on, and ends with the
  // process scope.
  std::error_code kill();

  // Waits for the exit without a limit (the time limit of its options, if
  // any, still holds), reads what remains as run_process does and gives the
  // result. The handle is empty afterwards.
  std::error_code finish(ProcessResult& result);

 private:
  std::unique_ptr<State> state_;
};

// Starts the program of `options` as run_process does, and returns at once.
// The error is set only when the program cannot be started.
std::error_code start_process(const ProcessOptions& options, RunningProcess& run);

}  // namespace platform
