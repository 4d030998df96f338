// Stopping one live agent: the step `live stop` takes for each agent it
// names. RecordAgentStop does it as the tool should; the deliberate faults
// decorate it (faults/faulty_agent_stop.h).
#pragma once

#include <string>

namespace tool {

class AgentStop {
 public:
  virtual ~AgentStop() = default;
  // Stops live agent `id`, or says why not (on stderr); the exit code of
  // that step: 0 when it stopped the agent or found it stopped.
  virtual int stop(const std::string& id) = 0;
};

// Takes the agent's perch's lock, then its psyche perch's, reads the
// agent's record and changes both records, or nothing unless it has both.
class RecordAgentStop final : public AgentStop {
 public:
  int stop(const std::string& id) override;
};

// Says on stderr that `id` could not be stopped, and why; exit code 1.
int could_not_stop(const std::string& id, const std::string& why);

}  // namespace tool
