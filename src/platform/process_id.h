// This process's id, as the system and other processes know it.
#pragma once

#include <cstdint>

namespace platform {

std::int64_t current_process_id();

}  // namespace platform
