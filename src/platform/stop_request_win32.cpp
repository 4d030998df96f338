/*
 * Refuses every request without looking at the program or signal.
 */
#include "platform/stop_request.h"

namespace platform {

bool pass_stop_request(const RunningProcess&, int) {
  return false;
}

}  // namespace platform
