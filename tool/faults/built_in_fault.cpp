// The one source that differs between the tool's executables: a copy built
// to misbehave names its fault here, and the slow copy its delay
// (tool/CMakeLists.txt), so that they all share one compiled main.
#include "faults/built_in_fault.h"

#ifndef VESK_BUILT_IN_FAULT
#define VESK_BUILT_IN_FAULT ""
#endif
#ifndef VESK_START_DELAY_MS
#define VESK_START_DELAY_MS 0
#endif

namespace tool {

const std::string_view kBuiltInFault = VESK_BUILT_IN_FAULT;
const std::chrono::milliseconds kStartDelay{VESK_START_DELAY_MS};

}  // namespace tool
