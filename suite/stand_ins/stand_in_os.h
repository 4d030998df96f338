// What the stand-in needs of the operating system: its own path and id,
// requests to stop, and a parent that never reaps its child.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace stand_in {

std::filesystem::path own_executable(const char* argv0);
std::int64_t own_process_id();

// From here on a request to stop (POSIX: SIGINT, SIGTERM, SIGHUP, SIGQUIT; Windows:
// the console's control events) waits for wait_for_stop_request rather
// than ending the process.
void hold_stop_requests();
// The request's signal number, or nullopt when none came within `limit`.
std::optional<int> wait_for_stop_request(std::chrono::milliseconds limit);

// The requests to stop that this process started deaf to, by name (POSIX:
// a stop signal blocked or ignored at start, as a careless parent leaves
// them; Windows: none).
std::vector<std::string> stop_requests_held_at_start();

// Starts `program` with `args` and never reaps it: once it has ended,
// `report` is written and the process waits to be ended itself (POSIX).
// Returns only on failure, with the exit code to end with.
int start_and_never_reap(const std::filesystem::path& report, const std::string& program,
                         const std::vector<std::string>& args);

}  // namespace stand_in
