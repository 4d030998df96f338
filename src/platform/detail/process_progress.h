// What a run has produced so far: shared by the threads that read its output
// or watch for its exit and the thread that owns the run, which may look at
// it and wait for news at any time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/process.h"

namespace platform {

class RunProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // The most of each stream kept; before the first output.
  void keep_at_most(std::size_t bytes) { kept_bytes_ = bytes; }
  void add_output(bool to_err, const char* bytes, std::size_t count);
  // Idempotent; also said when a run can no longer be followed, so that no
  // wait for the exit waits for good.
  void set_exited();

  RunningProcess::Progress snapshot() const;
  bool exited() const;
  // Until something happened after `seen` events, or `until`.
  void wait_for_news(std::uint64_t seen, Clock::time_point until) const;
  // Until the exit, or `until`; whether it has exited.
  bool wait_for_exit(Clock::time_point until) const;

  // Moves the streams into `result`; for the end of the run.
  void take_output(ProcessResult& result);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  RunningProcess::Progress progress_;
  std::size_t kept_bytes_ = kKeptStreamBytes;
};

}  // namespace platform
