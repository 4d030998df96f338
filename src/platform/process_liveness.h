// Whether a process runs, and which one a pid names: a pid can be reused
// once its process has ended, but not with the same start time.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// It exists and has not ended (a zombie, ended but not yet reaped by its
// parent, has), whoever it belongs to.
bool process_alive(std::int64_t pid);

// When `pid` started, in the system's own unit (clock ticks since boot on
// Linux, a FILETIME on Windows): with the pid it names one process. nullopt
// where the system does not tell or the process is not running.
std::optional<std::uint64_t> process_start_time(std::int64_t pid);

}  // namespace platform
