/*
 * Blocks the four stop signals so that they stay pending, then takes one of them synchronously
 * with a time limit; no signal handler is involved. One table of signals feeds the mask, the wait
 * and the report of what was held at start, so the three agree. That report has to be asked for
 * before hold_stop_requests, which would make all four look held. The last function makes a zombie
 * on purpose and keeps it by staying alive.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <thread>

#include "stand_ins/stand_in_os.h"

extern char** environ;

namespace stand_in {
namespace {

struct StopSignal {
  int number;
  const char* name;
};
constexpr StopSignal kStopSignals[] = {  // as the tool takes them
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
    {SIGQUIT, "SIGQUIT"}};

sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const StopSignal& signal : kStopSignals)
    sigaddset(&signals, signal.number);
  return signals;
}

}  // namespace

std::filesystem::path own_executable(const char* argv0) {
  return std::filesystem::absolute(argv0);
}

std::int64_t own_process_id() {
  return ::getpid();
}

void hold_stop_requests() {
  const sigset_t signals = stop_signals();
  ::sigprocmask(SIG_BLOCK, &signals, nullptr);
}

std::vector<std::string> stop_requests_held_at_start() {
  sigset_t blocked;
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  std::vector<std::string> held;
  for (const StopSignal& signal : kStopSignals) {
    struct sigaction action {};
    ::sigaction(signal.number, nullptr, &action);
    if (::sigismember(&blocked, signal.number) == 1 || action.sa_handler == SIG_IGN)
      held.emplace_back(signal.name);
  }
  return held;
}

std::optional<int> wait_for_stop_request(std::chrono::milliseconds limit) {
  const sigset_t signals = stop_signals();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  // Splits the limit for timespec: 1500 ms becomes 1 s and 500 * 1000000 = 500000000 ns.
  const timespec timeout{static_cast<time_t>(seconds.count()),
                         static_cast<long>((limit - seconds).count() * 1000000)};
  const int signal = ::sigtimedwait(&signals, nullptr, &timeout);
  if (signal < 0) return std::nullopt;
  return signal;
}

int start_and_never_reap(const std::filesystem::path& report, const std::string& program,
                         const std::vector<std::string>& args) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into the strings of `words`, which must not change from here on.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (const int error =
          ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ)) {
    std::cerr << "stand-in: cannot start " << program << ": " << error << '\n';
    return 1;
  }
  // WNOWAIT: the child's end is seen, and it stays a zombie.
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0) return 1;
  // Written only after the child has ended, so whoever finds the report can count on the zombie
  // being there.
  std::ofstream(report, std::ios::binary) << child << '\n' << std::flush;
  // Ending would hand the zombie to another parent that reaps it.
  for (;;)
    std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace stand_in
