// A decorator of liveness for the deliberate faults of a duplicate guard
// that takes an ended process for a running one: one that trusts any
// registration, and one that counts a zombie (ended, not yet reaped by its
// parent) as running.
#pragma once

#include <cstdint>

#include "perches/liveness.h"

namespace tool {

enum class LivenessFault : std::uint8_t {
  none,
  trusts_dead_holders,      // every registration's process runs
  counts_unreaped_holders,  // POSIX: a process in the process table runs, ended or not
};

class FaultyLiveness final : public Liveness {
 public:
  FaultyLiveness(const Liveness& inner, LivenessFault fault) : inner_(inner), fault_(fault) {}

  bool runs(const nlohmann::json& record) const override;

 private:
  const Liveness& inner_;
  LivenessFault fault_;
};

}  // namespace tool
