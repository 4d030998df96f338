// A decorator of the perches as the commands that look at all of them read
// them, for the deliberate fault of a session id kept short: each record's
// session_id cut to its first two bytes, as a fixed-size field keeps it, so
// that `whoami` takes sessions that begin alike for one.
#pragma once

#include <cstdint>

#include "perches/perch_scan.h"

namespace tool {

enum class PerchScanFault : std::uint8_t {
  none,
  session_ids_cut_short,  // to their first two bytes
};

class FaultyPerchScan final : public PerchScan {
 public:
  FaultyPerchScan(const PerchScan& inner, PerchScanFault fault) : inner_(inner), fault_(fault) {}

  bool scan(std::vector<Perch>& perches, std::string& error) const override;

 private:
  const PerchScan& inner_;
  PerchScanFault fault_;
};

}  // namespace tool
