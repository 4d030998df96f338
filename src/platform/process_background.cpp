// What every platform's runner does alike once a run has started: owning
// it, looking at its progress, and running a program to its end as a
// background run that is finished at once.
#include "platform/detail/running_process_state.h"
#include "platform/process.h"

namespace platform {

RunningProcess::RunningProcess() = default;
RunningProcess::RunningProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
RunningProcess::RunningProcess(RunningProcess&& other) noexcept = default;

RunningProcess& RunningProcess::operator=(RunningProcess&& other) noexcept {
  if (this != &other) {
    RunningProcess ended(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

RunningProcess::~RunningProcess() {
  if (!state_) return;
  state_->end_all();
  ProcessResult ignored;
  finish(ignored);
}

RunningProcess::Progress RunningProcess::progress() const {
  return state_->progress.snapshot();
}

void RunningProcess::wait_for_news(std::uint64_t seen, Clock::time_point until) const {
  state_->progress.wait_for_news(seen, until);
}

bool RunningProcess::wait_for_exit(Clock::time_point until) const {
  return state_->progress.wait_for_exit(until);
}

std::error_code run_process(const ProcessOptions& options, ProcessResult& result) {
  result = ProcessResult{};
  RunningProcess run;
  if (auto error = start_process(options, run)) return error;
  return run.finish(result);
}

}  // namespace platform
