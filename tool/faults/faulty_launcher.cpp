/*
 * Stands in front of the real launcher and makes one way of starting a newer copy go wrong. A
 * handoff either reports a failure without starting anything or is delegated. A relay alters the
 * streams, the environment, the arguments, the handling of a stop or the exit code, and has the
 * copy run by the inner launcher, by platform::run_sharing_stdio or by faults::careless_relay.
 * Silenced streams and removed variables affect the whole process and are not restored afterwards.
 */
#include "faults/faulty_launcher.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "commands/commands.h"
#include "faults/careless_relay.h"
#include "handoff/contract.h"
#include "platform/own_environment.h"
#include "platform/process_handover.h"

namespace tool {
namespace {

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

// The words of `poll ID listen`, a relay's arguments without their options.
constexpr std::size_t kPollWords = 3;

// Standard output goes to the null device from here on, and with it the
// output of a copy that shares it.
void silence_stdout() {
  // Text buffered before this point still belongs on the real stream, so it has to leave before
  // the switch.
  std::cout.flush();
  // The complaint goes to the other stream because freopen closes the old one even when it fails.
  if (!std::freopen(kNullDevice, "w", stdout)) std::cerr << "poll: cannot silence stdout\n";
}

// The same for standard error.
void silence_stderr() {
  std::cerr.flush();
  if (!std::freopen(kNullDevice, "w", stderr)) std::cout << "poll: cannot silence stderr\n";
}

}  // namespace

std::optional<int> FaultyLauncher::hand_over(const std::filesystem::path& copy,
                                             const std::vector<std::string>& args) {
  switch (fault_) {
    case LauncherFault::exec_fails:
      // The failure is only announced: the copy is not started, and the empty result tells the
      // caller that there is no exit code.
      std::cerr << handoff::kTrampolineExecFailed << ": deliberate fault\n";
      return std::nullopt;
    case LauncherFault::spawn_fails:
      std::cerr << handoff::kTrampolineSpawnFailed << ": deliberate fault\n";
      return std::nullopt;
    default:
      return inner_.hand_over(copy, args);
  }
}

std::error_code FaultyLauncher::relay(const std::filesystem::path& copy,
                                      const std::vector<std::string>& args, int& exit_code,
                                      platform::StopSignals& stop) {
  switch (fault_) {
    case LauncherFault::relay_drops_output:
      silence_stdout();
      return inner_.relay(copy, args, exit_code, stop);
    case LauncherFault::relay_drops_errors:
      silence_stderr();
      return inner_.relay(copy, args, exit_code, stop);
    case LauncherFault::relay_without_child_switch:
      // The empty braces take the place where the two cases below pass
      // handoff_child_environment(), so nothing is added to the copy's environment.
      return platform::run_sharing_stdio(copy, args, {}, exit_code, &stop);
    case LauncherFault::relay_abandons_copy:
      return platform::run_sharing_stdio(copy, args, handoff_child_environment(), exit_code, &stop,
                                         platform::ChildOnStop::left_running);
    case LauncherFault::relay_leaves_copy_unwaited:
      return platform::run_sharing_stdio(copy, args, handoff_child_environment(), exit_code, &stop,
                                         platform::ChildOnStop::not_waited);
    case LauncherFault::relay_waits_without_bound:
      return faults::careless_relay(copy, args, exit_code, stop,
                                    faults::StopHandling::waits_without_bound);
    case LauncherFault::relay_passes_on_sigterm_only:
      return faults::careless_relay(copy, args, exit_code, stop,
                                    faults::StopHandling::passes_on_sigterm_only);
    case LauncherFault::relay_drops_options: {
      // The minimum keeps the end of the range inside args: five arguments are cut to the first
      // three, two are passed on as they are.
      const std::vector<std::string> words(args.begin(),
                                           args.begin() + std::min(args.size(), kPollWords));
      return inner_.relay(copy, words, exit_code, stop);
    }
    case LauncherFault::relay_fresh_environment:
      // The root has read them already; its copy starts without them.
      platform::remove_own_variables(
          {std::string(handoff::kKivHome), std::string(kSessionIdVariable)});
      // Has to follow the removal, as a child takes its environment when it starts.
      return inner_.relay(copy, args, exit_code, stop);
    case LauncherFault::relay_takes_killed_copy_for_0: {
      const std::error_code error = inner_.relay(copy, args, exit_code, stop);
      // By the shell's convention a death by signal is 128 plus its number, so 137, from SIGKILL
      // (9), becomes 0, while 128 and below are kept. The code also stays when the relay failed or
      // the root itself received a stop.
      if (!error && exit_code > 128 && !stop.received()) exit_code = 0;
      return error;
    }
    default:
      return inner_.relay(copy, args, exit_code, stop);
  }
}

}  // namespace tool
