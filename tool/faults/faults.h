// Deliberate faults for testing the handoff suite itself: the variable
// VESK_REFERENCE_FAULT names one, and the reference tool then misbehaves in
// exactly that way, so that a test can show which scenario catches it.
// Absent or empty, the tool behaves correctly.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "faults/behaviour.h"
#include "faults/faulty_output.h"

namespace tool {

// What a fault changes: one knob of the tool's decisions, or one thing at
// the output seam. The default value is the correct tool.
struct Fault {
  std::string_view name;
  Behaviour behaviour = {};
  OutputFault output = {};
};

// Every fault by its name, as VESK_REFERENCE_FAULT spells it.
std::span<const Fault> faults();

// The fault that VESK_REFERENCE_FAULT names, `built_in` without the variable,
// Fault{} for an empty name; nullopt for a name that is not in the table.
std::optional<Fault> configured_fault(std::string_view built_in = {});

}  // namespace tool
