// Liveness of the process a perch record names.
#pragma once

#include <cstdint>
#include <optional>

namespace tool {

bool process_alive(std::int64_t pid);

// When `pid` started, in the system's own unit (clock ticks since boot on
// Linux, a FILETIME on Windows): with the pid it names one process, since a
// pid can be reused once its process has ended. nullopt where the system
// does not tell or the process is not running.
std::optional<std::uint64_t> process_start_time(std::int64_t pid);

}  // namespace tool
