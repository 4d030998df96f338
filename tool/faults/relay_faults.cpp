/*
 * Turns the relay's two knobs into one way of treating the child, and marks a perch offline under
 * its lock.
 */
#include "faults/relay_faults.h"

#include <string>

#include "perch.h"
#include "perch_lock.h"

namespace tool {

ChildOnStop relay_child_on_stop(const Behaviour& behaviour) {
  // Tested first, so it wins when both knobs are on.
  if (behaviour.relay_abandons_copy_on_stop) return ChildOnStop::left_running;
  if (behaviour.relay_leaves_stopped_copy_unwaited) return ChildOnStop::not_waited;
  return ChildOnStop::stopped;
}

void give_perch_back_early(const std::filesystem::path& dir) {
  std::error_code lock_error;
  const auto lock = PerchLock::acquire(dir, lock_error);
  if (!lock) return;
  RecordRead current = read_record(dir);
  // Read again under the lock, so that a record naming another process by now is left as it is.
  if (current.state != RecordRead::State::ok || !names_own_process(current.record)) return;
  drop_process(current.record);
  current.record["state"] = "offline";
  std::string error;
  write_record(dir, current.record, error);
}

}  // namespace tool
