// The subcommands that the reference tool implements, each on its parsed
// form. Each returns the process's exit code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/model.h"
#include "collaborators.h"

namespace tool {

// The session whose perch `whoami` looks for.
inline constexpr std::string_view kSessionIdVariable = "VESK_SESSION_ID";

// What every command runs with besides its options.
struct Invocation {
  const std::vector<std::string>& args;  // after the program name, for a poll's relay
  const Collaborators& tool;
};

int run_list(const cli::commands::List& options, const Invocation& run);
int run_whoami(const cli::commands::Whoami& options, const Invocation& run);
int run_poll(const cli::commands::Poll& options, const Invocation& run);
int run_live_start(const cli::live::Start& options, const Invocation& run);
int run_live_stop(const cli::live::Stop& options, const Invocation& run);

}  // namespace tool
