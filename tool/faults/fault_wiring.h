// Where a run's deliberate fault is switched on: the variable
// VESK_REFERENCE_FAULT names one (faults.h), and the run then gets the
// collaborators and knobs of that fault. The reference tool has no fault
// table (without_faults.cpp) and refuses any name.
#pragma once

#include <functional>
#include <string_view>

#include "collaborators.h"
#include "output.h"

namespace tool {

inline constexpr std::string_view kFaultVariable = "VESK_REFERENCE_FAULT";

// Runs `run` with `system`'s collaborators, each wrapped in the decorator of
// the configured fault, and that fault's knobs. The variable names the
// fault, `built_in` without it; an empty name is none. A name that this
// build does not know is refused on stderr: exit code 2.
int run_with_configured_fault(const Collaborators& system, StreamOutput& plain,
                              std::string_view built_in,
                              const std::function<int(const Collaborators&)>& run);

}  // namespace tool
