#include "faults/faulty_liveness.h"

#ifndef _WIN32
#include <signal.h>

#include <cerrno>
#endif

#include "perches/perch.h"

namespace tool {
namespace {

// Whether the process the record names is in the process table, ended or
// not (POSIX: kill(pid, 0) finds a zombie too; false on Windows).
bool in_process_table([[maybe_unused]] const nlohmann::json& record) {
#ifdef _WIN32
  return false;
#else
  const auto pid = record_pid(record);
  if (!pid || *pid != static_cast<pid_t>(*pid)) return false;
  return ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
#endif
}

}  // namespace

bool FaultyLiveness::runs(const nlohmann::json& record) const {
  switch (fault_) {
    case LivenessFault::trusts_dead_holders:
      return true;
    case LivenessFault::trusts_pid_alone: {
      // The contract's one field of a record, without the start time.
      const auto pid = record_pid(record);
      return pid && inner_.runs(nlohmann::json{{"pid", *pid}});
    }
    case LivenessFault::counts_unreaped_holders:
      return inner_.runs(record) || in_process_table(record);
    case LivenessFault::none:
      break;
  }
  return inner_.runs(record);
}

}  // namespace tool
