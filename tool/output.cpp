#include "output.h"

#include "handoff/contract.h"

namespace tool {

Line render(Marker marker, const Subject& s) {
  auto text = [](auto... parts) {
    std::string joined;
    (joined.append(parts), ...);
    return joined + '\n';
  };
  switch (marker) {
    case Marker::trampoline:
      return {Stream::err, text(handoff::kTrampolineMarker, " ", s.target)};
    case Marker::relay:
      return {Stream::err,
              text(handoff::kHandoffMarker, s.id, handoff::kRelayTargetInfix, s.target)};
    case Marker::bubble:
      return {Stream::err, text(handoff::kBubbleTag, s.id)};
    case Marker::defer:
      return {Stream::err, text(handoff::kDeferTag, s.id)};
    case Marker::duplicate:
      return {Stream::err, text(handoff::kDuplicateMarker, " perch ", s.id,
                                " is already polled by process ", s.detail)};
    case Marker::pulse:
      return {Stream::out, text(handoff::kPulseTrigger)};
    case Marker::no_listeners_hint:
      return {Stream::err, text(handoff::kNoOnlineListenersHint)};
    case Marker::help:
      return {Stream::out, std::string(s.detail)};  // ends in its own newline
  }
  return {Stream::none, {}};
}

void StreamOutput::write(const Line& line) {
  if (line.stream == Stream::none) return;
  std::ostream& stream = line.stream == Stream::out ? out_ : err_;
  stream << line.text << std::flush;
}

}  // namespace tool
