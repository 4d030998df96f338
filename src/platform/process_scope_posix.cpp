// Process scopes on POSIX systems, and the registry of runs in progress that
// the runner, the scopes and the suite's interruption share.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/detail/process_table_posix.h"
#include "platform/detail/run_registry_posix.h"
#include "platform/process_scope.h"

namespace platform {
namespace posix {
namespace {

using Clock = std::chrono::steady_clock;

// A killed process is normally gone within a millisecond or two; one stuck
// in the kernel (an unreachable file system) is given up on.
constexpr auto kEndingPause = std::chrono::milliseconds(1);
constexpr auto kEndingLimit = std::chrono::seconds(5);

// Process-wide on purpose: runs on any thread, the open scope and the
// interruption handler must all see the same runs. The lock also keeps a
// tool that is being started from looking like an adopted leftover.
struct Registry {
  std::mutex mutex;
  std::set<pid_t> running;
  bool scope_open = false;
  bool scope_ran = false;           // a run started since the scope last ended its processes
  bool adopting = false;            // this process is a child subreaper
  std::vector<pid_t> scope_groups;  // where not adopting: the groups of the scope's runs
};

// Never destroyed, so that an interruption during the exit still finds it.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

bool contains(const std::vector<pid_t>& pids, pid_t pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// Children of this process that a tool left: outside this process's own
// group, not a run in progress, not spared.
std::vector<pid_t> adopted(const Registry& r, const std::vector<ProcessEntry>& table,
                           const std::vector<pid_t>& spared) {
  const pid_t self = ::getpid();
  const pid_t own_group = ::getpgrp();
  std::vector<pid_t> found;
  for (const ProcessEntry& entry : table) {
    if (entry.parent == self && entry.group != own_group && !r.running.contains(entry.pid) &&
        !contains(spared, entry.pid)) {
      found.push_back(entry.pid);
    }
  }
  return found;
}

void kill_live(const std::vector<ProcessEntry>& table, const std::vector<pid_t>& pids) {
  for (const ProcessEntry& entry : table) {
    if (!entry.zombie && contains(pids, entry.pid)) ::kill(entry.pid, SIGKILL);
  }
}

}  // namespace

std::error_code start_run(const std::function<std::error_code(pid_t&)>& spawn, bool has_limit,
                          RunStart& run) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  run.in_scope = r.scope_open;
  if (run.in_scope && r.adopting && has_limit)
    run.adopted_before = adopted(r, list_processes(), {});
  if (auto error = spawn(run.pid)) return error;
  r.running.insert(run.pid);
  r.scope_ran = r.scope_ran || r.scope_open;
  if (r.scope_open && !r.adopting) r.scope_groups.push_back(run.pid);
  return {};
}

std::error_code finish_run(pid_t pid, int& status) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  pid_t reaped;
  do {
    reaped = ::waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  const std::error_code error =
      reaped < 0 ? std::error_code(errno, std::system_category()) : std::error_code();
  r.running.erase(pid);
  return error;
}

void end_run_tree(pid_t tool) {
  // A tool that left its group is ended on its own.
  if (::killpg(tool, SIGKILL) != 0) ::kill(tool, SIGKILL);
  const std::vector<ProcessEntry> table = list_processes();
  kill_live(table, trees(table, {tool}));
}

void end_adopted(const std::vector<pid_t>& spared) {
  Registry& r = registry();
  for (const auto give_up = Clock::now() + kEndingLimit; Clock::now() < give_up;) {
    {
      const std::lock_guard lock(r.mutex);
      const std::vector<ProcessEntry> table = list_processes();
      const std::vector<pid_t> roots = adopted(r, table, spared);
      if (roots.empty()) return;
      kill_live(table, trees(table, roots));
      // Only these pids: a wait for any child would take the runner's own.
      for (pid_t pid : roots)
        ::waitpid(pid, nullptr, WNOHANG);
    }
    std::this_thread::sleep_for(kEndingPause);
  }
}

}  // namespace posix

ProcessScope::ProcessScope() {
  posix::Registry& r = posix::registry();
  const std::lock_guard lock(r.mutex);
  if (r.scope_open) throw std::logic_error("a process scope is open already");
  r.adopting = posix::become_subreaper();
  r.scope_open = true;
  r.scope_ran = false;
}

ProcessScope::~ProcessScope() {
  end_scope_processes();
  posix::Registry& r = posix::registry();
  const std::lock_guard lock(r.mutex);
  r.scope_open = false;
}

void end_scope_processes() {
  posix::Registry& r = posix::registry();
  std::vector<pid_t> groups;
  {
    const std::lock_guard lock(r.mutex);
    if (!r.scope_open || !r.scope_ran) return;
    r.scope_ran = false;
    groups.swap(r.scope_groups);
  }
  for (pid_t group : groups)
    ::killpg(group, SIGKILL);
  posix::end_adopted();
}

void end_every_process() {
  posix::Registry& r = posix::registry();
  // Never released: the process is about to exit, and whatever would start
  // or finish a run meanwhile waits here.
  r.mutex.lock();
  for (pid_t group : r.running)
    ::killpg(group, SIGKILL);
  for (pid_t group : r.scope_groups)
    ::killpg(group, SIGKILL);
  // Killed tools hand their descendants over to this process; repeat until
  // no live process is left below it outside its own group.
  const pid_t self = ::getpid();
  const pid_t own_group = ::getpgrp();
  for (const auto give_up = posix::Clock::now() + posix::kEndingLimit;
       posix::Clock::now() < give_up;) {
    const std::vector<posix::ProcessEntry> table = posix::list_processes();
    std::vector<pid_t> roots;
    for (const posix::ProcessEntry& entry : table) {
      if (entry.parent == self && entry.group != own_group) roots.push_back(entry.pid);
    }
    const std::vector<pid_t> below = posix::trees(table, roots);
    const bool any_live = std::any_of(table.begin(), table.end(), [&](const auto& entry) {
      return !entry.zombie && posix::contains(below, entry.pid);
    });
    if (!any_live) return;
    posix::kill_live(table, below);
    std::this_thread::sleep_for(posix::kEndingPause);
  }
}

}  // namespace platform
