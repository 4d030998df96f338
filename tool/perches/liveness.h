// Whether the process that a perch's record names still runs, as the
// duplicate guard asks it. SystemLiveness asks the system; a deliberate
// fault trusts every holder (faults/faulty_liveness.h).
#pragma once

#include <nlohmann/json.hpp>

#include "perches/perch.h"

namespace tool {

class Liveness {
 public:
  virtual ~Liveness() = default;
  virtual bool runs(const nlohmann::json& record) const = 0;
};

class SystemLiveness final : public Liveness {
 public:
  bool runs(const nlohmann::json& record) const override { return record_process_running(record); }
};

}  // namespace tool
