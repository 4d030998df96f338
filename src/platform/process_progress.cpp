/*
 * Gathers a run's output and exit under one mutex, filled by the reader thread. New output and the
 * first exit report raise an event count and wake the waiters.
 */
#include "platform/detail/process_progress.h"

#include <algorithm>

namespace platform {

void RunProgress::add_output(bool to_err, const char* bytes, std::size_t count) {
  {
    const std::lock_guard lock(mutex_);
    std::string& kept = to_err ? progress_.err : progress_.out;
    (to_err ? progress_.err_size : progress_.out_size) += count;
    // Only the room left is filled, though the size above counts everything: with a limit of 10
    // and 8 kept, 5 more bytes add 2.
    kept.append(bytes, std::min(count, kept_bytes_ - std::min(kept_bytes_, kept.size())));
    ++progress_.events;
  }
  changed_.notify_all();
}

void RunProgress::set_exited() {
  {
    const std::lock_guard lock(mutex_);
    if (progress_.exited) return;
    progress_.exited = true;
    ++progress_.events;
  }
  changed_.notify_all();
}

RunningProcess::Progress RunProgress::snapshot() const {
  const std::lock_guard lock(mutex_);
  return progress_;
}

bool RunProgress::exited() const {
  const std::lock_guard lock(mutex_);
  return progress_.exited;
}

void RunProgress::wait_for_news(std::uint64_t seen, Clock::time_point until) const {
  std::unique_lock lock(mutex_);
  // News that came after the caller read `seen` ends the wait at once.
  changed_.wait_until(lock, until, [&] { return progress_.events != seen; });
}

bool RunProgress::wait_for_exit(Clock::time_point until) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, until, [&] { return progress_.exited; });
}

void RunProgress::take_output(ProcessResult& result) {
  const std::lock_guard lock(mutex_);
  // Moves the text out, so call it once, after the reader is joined.
  result.out = std::move(progress_.out);
  result.err = std::move(progress_.err);
  result.out_size = progress_.out_size;
  result.err_size = progress_.err_size;
}

}  // namespace platform
