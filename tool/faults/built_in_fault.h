// The fault a copy of the tool was built to show with no variable set.
// Each executable compiles built_in_fault.cpp with its own
// VESK_BUILT_IN_FAULT, so that they all share one compiled main; the
// header is kept light, as that file is compiled once per executable.
#pragma once

#include <string_view>

namespace tool {

// Empty for the reference tool and its copy with the fault table.
extern const std::string_view kBuiltInFault;

}  // namespace tool
