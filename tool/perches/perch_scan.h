// Every perch under the data directory, as the commands that look at all of
// them read them (`list`, `whoami`, `live stop --all`). SystemPerchScan
// reads them as the tool should; a deliberate fault decorates it
// (faults/faulty_perch_scan.h).
#pragma once

#include <string>
#include <vector>

#include "perches/perch.h"

namespace tool {

class PerchScan {
 public:
  virtual ~PerchScan() = default;
  // As scan_perches says.
  virtual bool scan(std::vector<Perch>& perches, std::string& error) const = 0;
};

class SystemPerchScan final : public PerchScan {
 public:
  bool scan(std::vector<Perch>& perches, std::string& error) const override {
    return scan_perches(perches, error);
  }
};

}  // namespace tool
