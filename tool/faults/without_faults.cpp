// The fault switch of the reference tool, which has no fault table (its
// copy with_fault_table/vesk has): a name asks for a misbehaviour this tool
// cannot show, so it is refused rather than ignored.
#include <iostream>

#include "faults/fault_wiring.h"
#include "settings.h"

namespace tool {

int run_with_configured_fault(const Collaborators& system, StreamOutput&, std::string_view,
                              const std::function<int(const Collaborators&)>& run) {
  const std::string name = env_var(kFaultVariable).value_or("");
  if (!name.empty()) {
    std::cerr << "vesk: " << kFaultVariable << " names a deliberate fault, and this build of "
              << "the tool has none: '" << name << "'\n";
    return 2;
  }
  return run(system);
}

}  // namespace tool
