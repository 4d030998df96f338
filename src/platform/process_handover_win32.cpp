// Starting another copy of the tool on Windows, which cannot replace a
// running process: the copy runs as a child on our standard handles, and we
// wait for it and pass its exit code on.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/child_environment.h"
#include "platform/detail/inherited_handles_win32.h"
#include "platform/detail/process_start_win32.h"
#include "platform/last_error_win32.h"
#include "platform/process_handover.h"
#include "platform/win32_handle.h"

namespace platform {
namespace {

// Our arguments and settings come from argv and the C runtime's
// environment, both in the ANSI code page.
constexpr unsigned kArgumentCodePage = CP_ACP;

// Inheritable duplicates of our three standard handles, the only handles
// the child inherits.
class StandardHandles {
 public:
  std::error_code init() {
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    std::vector<HANDLE> inherited;
    for (std::size_t i = 0; i < std::size(ids); ++i) {
      const HANDLE own = ::GetStdHandle(ids[i]);
      if (own == nullptr || own == INVALID_HANDLE_VALUE) continue;  // none to pass on
      HANDLE duplicate = nullptr;
      if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &duplicate, 0, TRUE,
                             DUPLICATE_SAME_ACCESS)) {
        return last_error();
      }
      handles_[i].reset(duplicate);
      inherited.push_back(duplicate);
    }
    return inherited_.init(std::move(inherited));
  }

  HANDLE get(std::size_t i) const { return handles_[i].get(); }
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return inherited_.list(); }

 private:
  std::array<UniqueHandle, 3> handles_;
  InheritedHandles inherited_;  // destroyed first: the list names the handles
};

// A job object that kills what it holds when its last handle closes.
class ChildJob {
 public:
  ChildJob() : job_(::CreateJobObjectW(nullptr, nullptr)) {
    if (!job_) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits,
                              sizeof limits);
  }

  void assign(HANDLE process) const {
    if (job_) ::AssignProcessToJobObject(job_.get(), process);
  }
  void terminate(HANDLE process) const {
    if (!job_ || !::TerminateJobObject(job_.get(), 1)) ::TerminateProcess(process, 1);
  }

 private:
  UniqueHandle job_;
};

// Waits for the child. A request to stop reaches the child through the
// console it shares with us; it then has kChildStopGrace before its job is
// ended.
std::error_code wait_passing_stops(HANDLE process, StopSignals* stop, const ChildJob& job) {
  if (stop != nullptr) {
    const HANDLE both[] = {process, static_cast<HANDLE>(stop->event())};
    const DWORD woke = ::WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (woke == WAIT_FAILED) return last_error();
    if (woke == WAIT_OBJECT_0 + 1) {
      stop->wait_for(std::chrono::milliseconds(0));  // notes which request it was
      const auto grace = std::chrono::duration_cast<std::chrono::milliseconds>(kChildStopGrace);
      if (::WaitForSingleObject(process, static_cast<DWORD>(grace.count())) != WAIT_OBJECT_0) {
        job.terminate(process);
      }
    }
  }
  if (::WaitForSingleObject(process, INFINITE) == WAIT_FAILED) return last_error();
  return {};
}

}  // namespace

std::error_code replace_process(const std::filesystem::path&, const std::vector<std::string>&,
                                const EnvAdditions&) {
  return {ERROR_NOT_SUPPORTED, std::system_category()};
}

std::error_code run_sharing_stdio(const std::filesystem::path& program,
                                  const std::vector<std::string>& args, const EnvAdditions& env,
                                  int& exit_code, StopSignals* stop,
                                  ChildOnStop /*the copy always stops: it runs in our job*/,
                                  ChildGroup /*a Ctrl-C reaches the console's every program*/) {
  StandardHandles handles;
  if (auto error = handles.init()) return error;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.get(0);
  startup.StartupInfo.hStdOutput = handles.get(1);
  startup.StartupInfo.hStdError = handles.get(2);
  startup.lpAttributeList = handles.list();

  // The child and what it starts end with this process at the latest. A
  // system that refuses a job inside the job we run in leaves the child
  // without one: it still ends with its console.
  const ChildJob job;
  std::wstring line = command_line(program, args, kArgumentCodePage);
  std::wstring environment = environment_block(env, kArgumentCodePage);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(
          program.c_str(), line.data(), nullptr, nullptr, TRUE,
          CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED,
          environment.data(), nullptr, &startup.StartupInfo, &info)) {
    return last_error();
  }
  const UniqueHandle process(info.hProcess);
  job.assign(process.get());
  {
    const UniqueHandle thread(info.hThread);
    ::ResumeThread(thread.get());
  }
  std::error_code error = wait_passing_stops(process.get(), stop, job);
  DWORD code = 0;
  if (!error && !::GetExitCodeProcess(process.get(), &code)) error = last_error();
  exit_code = static_cast<int>(code);
  return error;
}

}  // namespace platform
