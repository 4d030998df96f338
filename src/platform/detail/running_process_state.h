// What a background run holds on every platform. Each platform's runner
// derives its own state from it, with what it needs to follow and end the
// program.
#pragma once

#include "platform/detail/process_progress.h"
#include "platform/process.h"

namespace platform {

struct RunningProcess::State {
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  virtual ~State() = default;

  // Ends the program and everything it started at once, as at a time limit.
  virtual void end_all() = 0;

  RunProgress progress;
};

}  // namespace platform
