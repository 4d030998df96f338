// A live agent's psyche perch lives inside the agent's perch, at
// ID/nested/ID-psyche; older tools kept it beside the perches, at ID-psyche.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "faults/behaviour.h"

namespace tool {

std::filesystem::path nested_psyche_dir(std::string_view agent_id);
std::filesystem::path flat_psyche_dir(std::string_view agent_id);

// Moves a flat psyche perch into the nested place, then removes the flat
// one. Into an occupied nested place the flat entries are merged: nested
// files win a name clash and the flat one is kept beside it with the suffix
// ".flat". Nothing is removed unless everything was moved. Writes what it
// did to `report`; false with `report` explaining when something failed.
// `how` is Relocation::moves but for a deliberate fault.
bool relocate_flat_psyche(std::string_view agent_id, Relocation how, std::string& report);

}  // namespace tool
