// Running a program on this process's standard streams, tied to it: it is
// asked to end (SIGTERM) when this process ends in any way, and the first
// request to stop that reaches this process (kStopSignals) is
// passed on to it once; later ones are not. POSIX only.
//
// Linux sends a parent-death signal each time a thread of the parent
// process ends while the child is its child, so a child of a process with
// several threads can get it several times, which a program that takes a
// second request as "stop at once" must not see. A process running this,
// single-threaded, in between takes the repeats.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// Waits for the program's end; its exit code, or 128 + the signal that
// ended it. The error is set when it cannot be started or waited for.
std::error_code run_tied(const std::filesystem::path& program, const std::vector<std::string>& args,
                         int& exit_code);

}  // namespace platform
