// A decorator of liveness for the deliberate faults of a duplicate guard
// that takes an ended process for a running one: one that trusts any
// registration, one that counts a zombie (ended, not yet reaped by its
// parent) as running, and one that takes any live process of the record's
// pid for the listener, a reused pid too.
#pragma once

#include <cstdint>

#include "perches/liveness.h"

namespace tool {

enum class LivenessFault : std::uint8_t {
  none,
  trusts_dead_holders,      // every registration's process runs
  counts_unreaped_holders,  // POSIX: a process in the process table runs, ended or not
  trusts_pid_alone,  // a live process of the record's pid is the listener, whenever it started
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
