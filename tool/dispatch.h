// Runs a parsed command line.
#pragma once

#include <string>
#include <vector>

#include "cli/model.h"
#include "collaborators.h"

namespace tool {

// `args` is the command line after the program name, for a poll's relay.
int dispatch(const cli::Commands& command, const std::vector<std::string>& args,
             const Collaborators& tool);

}  // namespace tool
