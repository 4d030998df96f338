// The fault a copy of the tool was built to show with no variable set.
// Each executable compiles built_in_fault.cpp with its own
// VESK_BUILT_IN_FAULT, so that they all share one compiled main; the
// header is kept light, as that file is compiled once per executable.
#pragma once

#include <chrono>
#include <string_view>

namespace tool {

// Empty for the reference tool and its copy with the fault table.
extern const std::string_view kBuiltInFault;

// How long every start waits before it does anything: zero but in the slow
// copy (tool/slow/vesk), which is the reference tool starting as slowly as
// an interpreted tool on a loaded machine, or Wine on a busy runner, so
// that the scenarios are seen to assume no quicker start than their limits.
extern const std::chrono::milliseconds kStartDelay;

}  // namespace tool
