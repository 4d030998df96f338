// The start-up handoff: when a newer copy of the tool is installed, run that
// copy instead of this one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "collaborators.h"

namespace tool {

// Hands off to a pending copy unless KIV_TRAMPOLINE_GUARD is on. Where the
// process can be replaced this returns only when that failed; elsewhere it
// returns the copy's exit code. nullopt: run the command here.
std::optional<int> trampoline_if_pending(const std::vector<std::string>& args,
                                         const Collaborators& tool);

}  // namespace tool
