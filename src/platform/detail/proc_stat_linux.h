// A process's line in /proc/PID/stat (Linux), for the process table and the
// start time that tells one process from a later one with its pid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::linux_proc {

struct ProcStat {
  pid_t pid;
  pid_t parent;
  pid_t group;
  bool zombie;               // ended, not yet reaped
  std::uint64_t start_time;  // clock ticks after boot
};

// "pid (name) state ppid pgrp ... starttime ...": the name may hold spaces
// and parentheses, so the fields resume after its last ')'.
std::optional<ProcStat> parse_proc_stat(std::string_view text);

// The process's line, read and parsed; nullopt for a process that is gone.
std::optional<ProcStat> read_proc_stat(pid_t pid);

}  // namespace platform::linux_proc
