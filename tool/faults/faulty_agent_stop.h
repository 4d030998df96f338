// A decorator of the step `live stop` takes for each agent, for the
// deliberate faults of stopping: a stop that gives up on every agent after
// one it could not stop, one that writes back the record it read before it
// had the locks, and one that leaves an agent live while a process listens
// on its perch.
#pragma once

#include <cstdint>
#include <string>

#include "commands/agent_stop.h"

namespace tool {

enum class AgentStopFault : std::uint8_t {
  none,
  gives_up_after_a_failure,        // the agents after one it could not stop are not tried
  writes_back_what_it_read_first,  // the agent's record as read before the locks, stopped
  leaves_listened_agent_live,      // says it stopped an agent whose perch a process holds
};

class FaultyAgentStop final : public AgentStop {
 public:
  FaultyAgentStop(AgentStop& inner, AgentStopFault fault) : inner_(inner), fault_(fault) {}

  int stop(const std::string& id) override;

 private:
  AgentStop& inner_;
  AgentStopFault fault_;
  bool failed_ = false;  // an agent of this run could not be stopped
};

}  // namespace tool
