/*
 * Lets the inner scan fill the list, then shortens session ids in the records in memory if the
 * fault asks for it; a failed scan returns false at once.
 */
#include "faults/faulty_perch_scan.h"

namespace tool {

bool FaultyPerchScan::scan(std::vector<Perch>& perches, std::string& error) const {
  if (!inner_.scan(perches, error)) return false;
  if (fault_ == PerchScanFault::session_ids_cut_short) {
    for (Perch& perch : perches) {
      const auto session = perch.record.find("session_id");
      // Shorter ids are fine: "abcd" becomes "ab", "a" stays "a".
      if (session != perch.record.end() && session->is_string())
        *session = session->get<std::string>().substr(0, 2);
    }
  }
  return true;
}

}  // namespace tool
