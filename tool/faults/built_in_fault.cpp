// The one source that differs between the tool's executables: a copy built
// to misbehave names its fault here (tool/CMakeLists.txt), so that they all
// share one compiled main.
#include "faults/built_in_fault.h"

#ifndef VESK_BUILT_IN_FAULT
#define VESK_BUILT_IN_FAULT ""
#endif

namespace tool {

const std::string_view kBuiltInFault = VESK_BUILT_IN_FAULT;

}  // namespace tool
