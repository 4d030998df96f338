// A decorator of the output seam for the deliberate faults that change only
// what the tool writes or its exit code: one change, applied to one marker
// or exit, and everything else passed on as it is.
#pragma once

#include <string_view>
#include <variant>
#include <vector>

#include "output.h"

namespace tool {

// The marker goes to another stream, or to none.
struct Restream {
  Marker marker;
  Stream to;
};
// Every `from` in the marker's text becomes `to`.
struct Reword {
  Marker marker;
  std::string_view from;
  std::string_view to;
};
// The marker names another copy.
struct Retarget {
  Marker marker;
  std::string_view target;
};
// `then` follows the marker, for the same subject.
struct Follow {
  Marker marker;
  Marker then;
};
// Another exit code.
struct Recode {
  Exit exit;
  int code;
};
// The marker's lines are kept back until the process ends: written with
// the exit code, as a forgotten flush of a buffered stream would.
struct Hold {
  Marker marker;
};

// No change, or one.
using OutputFault = std::variant<std::monostate, Restream, Reword, Retarget, Follow, Recode, Hold>;

class FaultyOutput final : public Output {
 public:
  FaultyOutput(StreamOutput& plain, OutputFault fault) : plain_(plain), fault_(fault) {}

  void marker(Marker marker, const Subject& subject) override;
  int exit_code(Exit exit, int code) override;

 private:
  // The change when it is of kind Change and concerns `marker`.
  template <class Change>
  const Change* change_of(Marker marker) const {
    const auto* change = std::get_if<Change>(&fault_);
    return change && change->marker == marker ? change : nullptr;
  }

  StreamOutput& plain_;
  OutputFault fault_;
  std::vector<Line> held_;
};

}  // namespace tool
