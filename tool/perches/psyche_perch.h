// A live agent's psyche perch lives inside the agent's perch, at
// ID/nested/ID-psyche; older tools kept it beside the perches, at ID-psyche.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tool {

std::filesystem::path nested_psyche_dir(std::string_view agent_id);
std::filesystem::path flat_psyche_dir(std::string_view agent_id);

// Moves a flat psyche perch into the nested place, then removes the flat
// one. Into an occupied nested place the flat entries are merged: nested
// files win a name clash and the flat one is kept beside it with the suffix
// ".flat". All or nothing: a step that fails puts back what was moved, and
// leaves no copy. Writes what it did to `report`; false with `report`
// explaining when something failed, and what stayed where if it could not
// all be put back.
bool relocate_flat_psyche(std::string_view agent_id, std::string& report);

// How `live start` prepares an agent's psyche perch. NestedPsyche does it as
// the tool should; the deliberate faults decorate it
// (faults/faulty_psyche.h).
class PsycheSetup {
 public:
  virtual ~PsycheSetup() = default;
  // Relocates a legacy flat psyche perch, then lays out the psyche perch
  // with `record` unless it has one. What the relocation did goes to
  // `report`; false when something failed, with `report` or `error` saying
  // why.
  virtual bool prepare(std::string_view agent_id, const nlohmann::json& record, std::string& report,
                       std::string& error) = 0;
};

class NestedPsyche final : public PsycheSetup {
 public:
  bool prepare(std::string_view agent_id, const nlohmann::json& record, std::string& report,
               std::string& error) override;
};

}  // namespace tool
