#include "faults/faulty_launcher.h"

#include <cstdio>
#include <iostream>

#include "handoff/contract.h"
#include "platform/process_handover.h"

namespace tool {
namespace {

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

// Standard output goes to the null device from here on, and with it the
// output of a copy that shares it.
void silence_stdout() {
  std::cout.flush();
  if (!std::freopen(kNullDevice, "w", stdout)) std::cerr << "poll: cannot silence stdout\n";
}

}  // namespace

std::optional<int> FaultyLauncher::hand_over(const std::filesystem::path& copy,
                                             const std::vector<std::string>& args) {
  switch (fault_) {
    case LauncherFault::exec_fails:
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
    case LauncherFault::relay_abandons_copy:
      return platform::run_sharing_stdio(copy, args, handoff_child_environment(), exit_code, &stop,
                                         platform::ChildOnStop::left_running);
    case LauncherFault::relay_leaves_copy_unwaited:
      return platform::run_sharing_stdio(copy, args, handoff_child_environment(), exit_code, &stop,
                                         platform::ChildOnStop::not_waited);
    default:
      return inner_.relay(copy, args, exit_code, stop);
  }
}

}  // namespace tool
