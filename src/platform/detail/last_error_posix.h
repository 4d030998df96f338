// The calling thread's errno as an error code.
#pragma once

#include <cerrno>
#include <system_error>

namespace platform::detail {

inline std::error_code last_error() {
  return {errno, std::generic_category()};
}

}  // namespace platform::detail
