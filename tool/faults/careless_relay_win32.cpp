#include "faults/careless_relay.h"
#include "handoff/launcher.h"
#include "platform/process_handover.h"

namespace tool::faults {

// The copy's job ends with the root here: no request to stop can leave it
// running or keep the root waiting, so these relay as the tool does.
std::error_code careless_relay(const std::filesystem::path& copy,
                               const std::vector<std::string>& args, int& exit_code,
                               platform::StopSignals& stop, StopHandling) {
  return platform::run_sharing_stdio(copy, args, handoff_child_environment(), exit_code, &stop);
}

}  // namespace tool::faults
