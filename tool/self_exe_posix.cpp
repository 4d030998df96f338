/*
 * Gets the running program's path from the /proc/self/exe link.
 */
#include "self_exe.h"

namespace tool {

std::filesystem::path current_executable(std::error_code& error) {
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace tool
