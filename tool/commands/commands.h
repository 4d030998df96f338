// The subcommands that the reference tool implements. Each returns the
// process's exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The session whose perch `whoami` looks for.
inline constexpr std::string_view kSessionIdVariable = "VESK_SESSION_ID";

struct ListOptions {
  bool all = false;
  bool offline = false;
  bool here = false;
  bool verbose = false;
};

struct PollOptions {
  std::string id;
  std::string mode;
  bool setup = false;
  std::optional<std::string> session_id;
  std::optional<std::uint64_t> pulse_interval;  // seconds
  bool once = false;
  std::vector<std::string> args;  // the whole command line after the program name, for a relay
};

struct LiveStartOptions {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;
};

struct LiveStopOptions {
  std::optional<std::string> id;
  bool all = false;
};

int run_list(const ListOptions& options);
int run_whoami();
int run_poll(const PollOptions& options);
int run_live_start(const LiveStartOptions& options);
int run_live_stop(const LiveStopOptions& options);

}  // namespace tool
