// A decorator of the psyche perch's set-up for the deliberate faults of
// `live start`: the psyche perch in the legacy flat place, or in both, and a
// relocation that copies the flat perch or discards it.
#pragma once

#include <cstdint>

#include "perches/psyche_perch.h"

namespace tool {

enum class PsycheFault : std::uint8_t {
  none,
  flat_only,            // ID-psyche, as older tools did
  nested_and_flat,      // both places
  relocation_copies,    // copies the flat perch and leaves it behind
  relocation_discards,  // removes the flat perch, record and all
};

class FaultyPsyche final : public PsycheSetup {
 public:
  FaultyPsyche(PsycheSetup& inner, PsycheFault fault) : inner_(inner), fault_(fault) {}

  bool prepare(std::string_view agent_id, const nlohmann::json& record, std::string& report,
               std::string& error) override;

 private:
  PsycheSetup& inner_;
  PsycheFault fault_;
};

}  // namespace tool
