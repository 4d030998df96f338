// A decorator of the output seam for the deliberate faults that change only
// what the tool writes or its exit code: one change, applied to one marker,
// quiet moment or exit, and everything else passed on as it is.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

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
// `words` on stderr at a quiet moment.
struct Speak {
  Quiet moment;
  std::string_view words;
};
// The marker, for the moment's subject, at a quiet moment.
struct Announce {
  Quiet moment;
  Marker marker;
};
// `bytes` bytes on `to` at a quiet moment, for a tool whose output has no
// bound.
struct Flood {
  Quiet moment;
  Stream to;
  std::uint64_t bytes;
};
// Another exit code.
struct Recode {
  Exit exit;
  int code;
};

// No change, or one.
using OutputFault = std::variant<std::monostate, Restream, Reword, Retarget, Follow, Speak,
                                 Announce, Flood, Recode>;

class FaultyOutput final : public Output {
 public:
  FaultyOutput(StreamOutput& plain, OutputFault fault) : plain_(plain), fault_(fault) {}

  void marker(Marker marker, const Subject& subject) override;
  void quiet(Quiet moment, const Subject& subject) override;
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
  // A waiting poll looks at the manifest again and again; its words (or
  // its flood) come once, at the first look, which is the start's.
  bool spoken_ = false;
};

}  // namespace tool
