// Handing this process's work to another program: replacing this process
// with it, or running it on this process's standard streams and waiting for
// its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/child_environment.h"
#include "platform/stop_signals.h"

namespace platform {

// Whether this platform can replace the running process image.
#ifdef _WIN32
inline constexpr bool kCanReplaceProcess = false;
#else
inline constexpr bool kCanReplaceProcess = true;
#endif

// Replaces this process with `program` (`args` are its arguments after the
// program name), its environment this one's with `env` on top. Returns only
// on failure.
std::error_code replace_process(const std::filesystem::path& program,
                                const std::vector<std::string>& args, const EnvAdditions& env);

// How long a child that was passed a request to stop has to end before it
// is killed.
inline constexpr std::chrono::seconds kChildStopGrace{5};

// What a request to stop does to a child that this process waits for.
enum class ChildOnStop : std::uint8_t {
  stopped,       // it is passed on; the child ends, then this process
  left_running,  // this process ends at once (POSIX; a deliberate fault)
  not_waited,    // it is passed on, and this process ends at once (POSIX; a deliberate fault)
};

// Which process group a child that shares our standard streams runs in.
// POSIX: in a group of its own, a Ctrl-C at the terminal reaches this
// process alone, which passes it on once; in ours it reaches both. Windows
// has no such choice here: a Ctrl-C reaches every program on the console.
enum class ChildGroup : std::uint8_t { ours, its_own };

// Runs `program` on this process's standard streams, so its output reaches
// ours as it comes, and waits for it. With `stop`, a request to stop this
// process is passed on to the child (on Windows it reaches the child through
// the console), which then has kChildStopGrace to end; the child never
// outlives this process (POSIX: it is waited for; Windows: it runs in a job
// that ends with this process).
std::error_code run_sharing_stdio(const std::filesystem::path& program,
                                  const std::vector<std::string>& args, const EnvAdditions& env,
                                  int& exit_code, StopSignals* stop = nullptr,
                                  ChildOnStop on_stop = ChildOnStop::stopped,
                                  ChildGroup group = ChildGroup::ours);

}  // namespace platform
