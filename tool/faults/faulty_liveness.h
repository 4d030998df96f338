// A decorator of liveness for the deliberate fault of a duplicate guard that
// trusts a registration whose process has ended.
#pragma once

#include "perches/liveness.h"

namespace tool {

class FaultyLiveness final : public Liveness {
 public:
  FaultyLiveness(const Liveness& inner, bool trusts_dead_holders)
      : inner_(inner), trusts_dead_holders_(trusts_dead_holders) {}

  bool runs(const nlohmann::json& record) const override {
    return trusts_dead_holders_ || inner_.runs(record);
  }

 private:
  const Liveness& inner_;
  bool trusts_dead_holders_;
};

}  // namespace tool
