#include "scenarios.h"

namespace scenarios {

// Negative control for a chain root, which relays a pending handoff through
// its standard streams. Stays ignored until a fixture for a long-running
// child exists; the positive side is handoff_child_defers_via_sentinel_exit_code.
void chain_root_still_uses_stdio_relay() {}

}  // namespace scenarios
