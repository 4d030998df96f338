// What the rules work with, built once in main and passed down: the output
// seam, the collaborators that a deliberate fault may replace with a
// decorator, and the knobs of the rules' own decisions, all off in the
// correct tool.
#pragma once

#include "commands/agent_stop.h"
#include "faults/behaviour.h"
#include "handoff/installation.h"
#include "handoff/launcher.h"
#include "output.h"
#include "perches/liveness.h"
#include "perches/perch_scan.h"
#include "perches/psyche_perch.h"

namespace tool {

struct Collaborators {
  Output& out;
  Launcher& launcher;
  Installation& installation;
  const Liveness& liveness;
  PsycheSetup& psyche;
  const PerchScan& perches;
  AgentStop& agents;
  const Behaviour& behaviour;
};

}  // namespace tool
