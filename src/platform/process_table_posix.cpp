// Walking the process table: the same on every POSIX system.
#include <algorithm>
#include <unordered_map>

#include "platform/detail/process_table_posix.h"

namespace platform::posix {

std::vector<pid_t> trees(const std::vector<ProcessEntry>& table, const std::vector<pid_t>& roots) {
  std::unordered_multimap<pid_t, pid_t> children;
  for (const ProcessEntry& entry : table)
    children.emplace(entry.parent, entry.pid);
  std::vector<pid_t> found = roots;
  for (std::size_t next = 0; next < found.size(); ++next) {
    const auto [first, last] = children.equal_range(found[next]);
    for (auto child = first; child != last; ++child) {
      // A parent listed after its child's pid was reused could make a loop.
      if (std::find(found.begin(), found.end(), child->second) == found.end())
        found.push_back(child->second);
    }
  }
  return found;
}

}  // namespace platform::posix
