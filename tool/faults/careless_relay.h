// Relays written without the bound or the care of platform::run_sharing_stdio,
// for the deliberate faults of a chain root that is asked to stop while its
// copy runs (POSIX; on Windows, where the copy's job ends with the root,
// they relay as the tool does).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/stop_signals.h"

namespace tool::faults {

// What the careless root does once it is asked to stop.
enum class StopHandling : std::uint8_t {
  waits_without_bound,     // passes the request on, then waits for the copy however long it takes
  passes_on_sigterm_only,  // SIGTERM as the tool does; SIGINT and SIGHUP end the root at once
};

// Runs `copy` with `args` as a handoff child on this process's standard
// streams and waits for it; its exit code (128 + the signal for a copy that
// a signal ended).
std::error_code careless_relay(const std::filesystem::path& copy,
                               const std::vector<std::string>& args, int& exit_code,
                               platform::StopSignals& stop, StopHandling handling);

}  // namespace tool::faults
