// POSIX systems without /proc or a subreaper: no process table. A scope
// then ends the process groups of its runs only.
#include "platform/detail/process_table_posix.h"

namespace platform::posix {

std::vector<ProcessEntry> list_processes() {
  return {};
}

bool become_subreaper() {
  return false;
}

}  // namespace platform::posix
