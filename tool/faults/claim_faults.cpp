/*
 * Supplies careless steps for a claim: a look at the holder by process id alone, a record written
 * over itself, and a lock whose file is unlinked before its descriptor is closed.
 */
#include "faults/claim_faults.h"

#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "perch.h"
#include "perch_lock.h"

namespace tool {

bool holder_not_reaped([[maybe_unused]] const nlohmann::json& record) {
#ifdef _WIN32
  return false;
#else
  const auto pid = record_pid(record);
  // A pid that changes in the cast is refused: 4294967297 would become 1 in a 32-bit pid_t and
  // name another process.
  if (!pid || *pid != static_cast<pid_t>(*pid)) return false;
  // Signal 0 delivers nothing and only tests for the process; EPERM means that it exists but may
  // not be signalled.
  return ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
#endif
}

void rewrite_record_in_place(const std::filesystem::path& dir) {
  const RecordRead current = read_record(dir);
  if (current.state != RecordRead::State::ok) return;
  std::ofstream out(dir / kRecordFileName, std::ios::binary | std::ios::trunc);
  out << current.record.dump();
}

LockDeletedAfterUse::LockDeletedAfterUse([[maybe_unused]] const std::filesystem::path& dir,
                                         bool taken)
    : taken_(taken) {
#ifndef _WIN32
  if (!taken_) return;
  file_ = dir;
  file_ += kLockFileSuffix;
  fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
#endif
}

LockDeletedAfterUse::~LockDeletedAfterUse() {
#ifndef _WIN32
  if (fd_ < 0) return;
  ::unlink(file_.c_str());
  ::close(fd_);
#endif
}

}  // namespace tool
