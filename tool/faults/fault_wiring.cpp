/*
 * Looks up the run's fault, wraps the collaborators in decorators set to it and hands them to the
 * run, whose exit code it returns. An unknown name ends it before any decorator is built, so a
 * misspelt fault cannot pass for a correct run.
 */
#include "faults/fault_wiring.h"

#include <iostream>

#include "faults/faults.h"
#include "faults/faulty_liveness.h"
#include "settings.h"

namespace tool {

int run_with_configured_fault(const Collaborators& system, StreamOutput& plain,
                              std::string_view built_in,
                              const std::function<int(const Collaborators&)>& run) {
  const std::optional<Fault> fault = configured_fault(built_in);
  if (!fault) {
    std::cerr << "vesk: " << kFaultVariable << " names no known fault: '"
              << env_var(kFaultVariable).value_or("") << "'\n";
    return 2;
  }
  // Without a fault of its kind each decorator passes everything on.
  FaultyOutput out(plain, fault->output);
  FaultyLauncher launcher(system.launcher, fault->launcher);
  FaultyInstallation installation(system.installation, fault->installation);
  const FaultyLiveness liveness(system.liveness, fault->liveness);
  FaultyPsyche psyche(system.psyche, fault->psyche);
  const FaultyPerchScan perches(system.perches, fault->perch_scan);
  FaultyAgentStop agents(system.agents, fault->agent_stop);
  // The decorators are locals of this function, so the run must be done with them when it returns.
  return run({out, launcher, installation, liveness, psyche, perches, agents, fault->behaviour});
}

}  // namespace tool
