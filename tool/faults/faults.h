// Deliberate faults for testing the handoff suite itself: the variable
// VESK_REFERENCE_FAULT names one, and the reference tool then misbehaves in
// exactly that way, so that a test can show which scenario catches it.
// Absent or empty, the tool behaves correctly.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "faults/behaviour.h"
#include "faults/faulty_agent_stop.h"
#include "faults/faulty_installation.h"
#include "faults/faulty_launcher.h"
#include "faults/faulty_liveness.h"
#include "faults/faulty_output.h"
#include "faults/faulty_perch_scan.h"
#include "faults/faulty_psyche.h"

namespace tool {

// What a fault changes: one knob of the rules' decisions, or one
// collaborator, decorated (the output seam, the launcher, the installation,
// liveness, the psyche perch's set-up, the scan of the perches or the stop
// of an agent). The default value is the correct tool.
struct Fault {
  std::string_view name;
  Behaviour behaviour = {};
  OutputFault output = {};
  LauncherFault launcher = LauncherFault::none;
  InstallationFault installation = InstallationFault::none;
  LivenessFault liveness = LivenessFault::none;
  PsycheFault psyche = PsycheFault::none;
  PerchScanFault perch_scan = PerchScanFault::none;
  AgentStopFault agent_stop = AgentStopFault::none;
  // A skew fault: a newer build that changed one thing between versions and
  // agrees with itself; only a pair with an older build shows it.
  bool skew = false;

  // How many things it changes: one for every fault of the table.
  int changes() const;
};

// Every fault by its name, as VESK_REFERENCE_FAULT spells it.
std::span<const Fault> fault_table();

// The fault that VESK_REFERENCE_FAULT names, `built_in` without the variable,
// Fault{} for an empty name; nullopt for a name that is not in the table.
std::optional<Fault> configured_fault(std::string_view built_in = {});

}  // namespace tool
