// Liveness of the process a perch record names.
#pragma once

#include <cstdint>

namespace tool {

bool process_alive(std::int64_t pid);
std::int64_t own_process_id();

}  // namespace tool
