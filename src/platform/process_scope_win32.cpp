// Process scopes on Windows: one job object per scope, killed on close, with
// a nested job per run; and the registry of jobs that the runner, the scopes
// and the suite's interruption share.
#include <windows.h>

#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

#include "platform/detail/run_registry_win32.h"
#include "platform/last_error_win32.h"
#include "platform/process_scope.h"

namespace platform {
namespace win32_runs {
namespace {

using Clock = std::chrono::steady_clock;

// The exit code of processes ended because their scope ended.
constexpr UINT kEndedExitCode = 1;
constexpr DWORD kEndingPauseMs = 1;
constexpr auto kEndingLimit = std::chrono::seconds(5);

// Process-wide on purpose: runs on any thread, the open scope and the
// console handler must all reach the same jobs.
struct Registry {
  std::mutex mutex;
  UniqueHandle scope_job;  // the open scope's
  bool scope_ran = false;  // a run started since the scope last ended its processes
  std::set<HANDLE> runs;   // jobs of runs in progress
};

// Never destroyed, so that an interruption during the exit still finds it.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

std::error_code create_job(bool kill_on_close, UniqueHandle& job) {
  job.reset(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return last_error();
  if (!kill_on_close) return {};
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
    const std::error_code error = last_error();
    job.reset();
    return error;
  }
  return {};
}

}  // namespace

std::error_code start_run(const std::function<std::error_code(HANDLE& process)>& create,
                          HANDLE& process, UniqueHandle& run_job, bool& in_scope) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  if (auto error = create(process)) return error;
  in_scope = bool(r.scope_job);
  if (auto error = create_job(!in_scope, run_job)) return error;
  // The scope's job first: a process already in a job may only join a job
  // that is empty, which then nests inside the first.
  if ((in_scope && !::AssignProcessToJobObject(r.scope_job.get(), process)) ||
      !::AssignProcessToJobObject(run_job.get(), process)) {
    const std::error_code error = last_error();
    run_job.reset();
    return error;
  }
  r.scope_ran = r.scope_ran || in_scope;
  r.runs.insert(run_job.get());
  return {};
}

std::error_code end_job(HANDLE job, UINT exit_code) {
  if (!::TerminateJobObject(job, exit_code)) return last_error();
  for (const auto give_up = Clock::now() + kEndingLimit; Clock::now() < give_up;) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr)) {
      return last_error();
    }
    if (accounting.ActiveProcesses == 0) return {};
    ::Sleep(kEndingPauseMs);
  }
  return {};  // stuck processes are given up on
}

void finish_run(UniqueHandle run_job) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.runs.erase(run_job.get());
  run_job.reset();
}

}  // namespace win32_runs

ProcessScope::ProcessScope() {
  win32_runs::Registry& r = win32_runs::registry();
  const std::lock_guard lock(r.mutex);
  if (r.scope_job) throw std::logic_error("a process scope is open already");
  if (auto error = win32_runs::create_job(true, r.scope_job)) {
    throw std::system_error(error, "process scope job");
  }
  r.scope_ran = false;
}

ProcessScope::~ProcessScope() {
  end_scope_processes();
  win32_runs::Registry& r = win32_runs::registry();
  const std::lock_guard lock(r.mutex);
  r.scope_job.reset();
}

void end_scope_processes() {
  win32_runs::Registry& r = win32_runs::registry();
  const std::lock_guard lock(r.mutex);
  if (!r.scope_job || !r.scope_ran) return;
  r.scope_ran = false;
  win32_runs::end_job(r.scope_job.get(), win32_runs::kEndedExitCode);
}

void end_every_process() {
  win32_runs::Registry& r = win32_runs::registry();
  // Never released: the process is about to exit, and whatever would start
  // or finish a run meanwhile waits here.
  r.mutex.lock();
  if (r.scope_job) win32_runs::end_job(r.scope_job.get(), win32_runs::kEndedExitCode);
  for (HANDLE job : r.runs)
    win32_runs::end_job(job, win32_runs::kEndedExitCode);
}

}  // namespace platform
