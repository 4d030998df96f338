/*
 * Wraps the stop of a single agent and, under the configured fault, changes what happens before,
 * after or instead of the inner stop. The only state carried from one call to the next is failed_,
 * so one object has to serve all the agents of a run for giving up to show.
 */
#include "faults/faulty_agent_stop.h"

#include <iostream>

#include "output.h"
#include "perches/perch.h"
#include "settings.h"

namespace tool {

int FaultyAgentStop::stop(const std::string& id) {
  const std::filesystem::path dir = perches_dir() / id;
  switch (fault_) {
    case AgentStopFault::none:
      break;
    case AgentStopFault::gives_up_after_a_failure: {
      if (failed_) return could_not_stop(id, "an agent before it could not be stopped");
      const int status = inner_.stop(id);
      // A non-zero status sticks: the check above then returns before a later stop could clear it.
      failed_ = status != 0;
      return status;
    }
    case AgentStopFault::writes_back_what_it_read_first: {
      RecordRead first = read_record(dir);
      const int status = inner_.stop(id);
      // Only a record first read as live is put back, so otherwise the inner stop's result stands.
      if (first.state == RecordRead::State::ok && text_field(first.record, "state") == "live") {
        first.record["state"] = "offline";
        std::string error;
        write_record(dir, first.record, error);
      }
      return status;
    }
    case AgentStopFault::leaves_listened_agent_live: {
      const RecordRead read = read_record(dir);
      if (read.state == RecordRead::State::ok && record_pid(read.record) &&
          record_process_running(read.record)) {
        std::cout << "stopped live agent " << printable(id) << '\n';
        return 0;
      }
      break;
    }
  }
  return inner_.stop(id);
}

}  // namespace tool
