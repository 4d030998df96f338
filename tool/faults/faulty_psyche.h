// A decorator of the psyche perch's set-up for the deliberate faults of
// `live start`: the psyche perch in the legacy flat place, or in both; a
// relocation that copies the flat perch or discards it, keeps its inbox
// whole beside the nested one, or goes around its lock; a set-up that
// removes the psyche perch when it fails.
#pragma once

#include <cstdint>

#include "perches/psyche_perch.h"

namespace tool {

enum class PsycheFault : std::uint8_t {
  none,
  flat_only,                      // ID-psyche, as older tools did
  nested_and_flat,                // both places
  relocation_copies,              // copies the flat perch and leaves it behind
  relocation_discards,            // removes the flat perch, record and all
  relocation_keeps_inbox_beside,  // into an occupied place, as inbox.flat, unmerged
  relocation_removes_flat_lock,   // first, so that it locks a new file (POSIX)
  failure_removes_psyche_perch,   // an earlier start's too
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
