// The actions of the deliberate faults in a chain root's relay: what the
// reference tool does instead when one of the relay's knobs is turned.
#pragma once

#include <filesystem>

#include "behaviour.h"
#include "launch.h"

namespace tool {

// What a request to stop does to the copy being relayed to, as the relay's
// knobs have it.
ChildOnStop relay_child_on_stop(const Behaviour& behaviour);

// Gives the perch `dir` back as the poll would at its end, while the poll
// goes on: another listener may claim it before the copy does.
void give_perch_back_early(const std::filesystem::path& dir);

}  // namespace tool
