#include "faults/claim_faults.h"

#include <fstream>

#ifndef _WIN32
#include <signal.h>

#include <cerrno>
#endif

#include "perch.h"

namespace tool {

bool holder_not_reaped([[maybe_unused]] const nlohmann::json& record) {
#ifdef _WIN32
  return false;
#else
  const auto pid = record_pid(record);
  if (!pid || *pid != static_cast<pid_t>(*pid)) return false;
  return ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
#endif
}

void rewrite_record_in_place(const std::filesystem::path& dir) {
  const RecordRead current = read_record(dir);
  if (current.state != RecordRead::State::ok) return;
  std::ofstream out(dir / kRecordFileName, std::ios::binary | std::ios::trunc);
  out << current.record.dump();
}

}  // namespace tool
