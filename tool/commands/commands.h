// The subcommands that the reference tool implements, each on its parsed
// form. Each returns the process's exit code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/model.h"
#include "faults/behaviour.h"
#include "output.h"

namespace tool {

// The session whose perch `whoami` looks for.
inline constexpr std::string_view kSessionIdVariable = "VESK_SESSION_ID";

int run_list(const cli::commands::List& options, Output& out);
int run_whoami();
// `args` is the whole command line after the program name, for a relay.
int run_poll(const cli::commands::Poll& options, const std::vector<std::string>& args,
             const Behaviour& behaviour, Output& out);
int run_live_start(const cli::live::Start& options, const Behaviour& behaviour);
int run_live_stop(const cli::live::Stop& options);

}  // namespace tool
