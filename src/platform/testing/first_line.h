// Waiting for what a background run writes, for the runner's tests.
#pragma once

#include <chrono>
#include <string>

#include "platform/process.h"

namespace platform_testing {

// The first line the run writes to stdout, without its newline, once it is
// whole; empty when the run exits first or `limit` passes.
inline std::string first_line(const platform::RunningProcess& run,
                              std::chrono::milliseconds limit) {
  const auto until = platform::RunningProcess::Clock::now() + limit;
  for (;;) {
    const platform::RunningProcess::Progress progress = run.progress();
    const std::size_t end = progress.out.find('\n');
    if (end != std::string::npos) return progress.out.substr(0, end);
    if (progress.exited || platform::RunningProcess::Clock::now() >= until) return "";
    run.wait_for_news(progress.events, until);
  }
}

}  // namespace platform_testing
