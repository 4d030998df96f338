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

namespace {

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

std::string hex_byte(unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[c >> 4], kDigits[c & 0xF]};
}

}  // namespace

std::string attribute_value(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        quoted += "&amp;";
        break;
      case '<':
        quoted += "&lt;";
        break;
      case '>':
        quoted += "&gt;";
        break;
      case '"':
        quoted += "&quot;";
        break;
      default:
        if (is_control(u)) {
          quoted += "&#x" + hex_byte(u) + ';';
        } else {
          quoted += c;
        }
    }
  }
  return quoted;
}

std::string message_event(std::string_view perch, std::string_view file) {
  return "<EVENT type=\"message\" perch=\"" + attribute_value(perch) + "\" file=\"" +
         attribute_value(file) + "\">\n";
}

std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (is_control(u) || c == '\\') {
      shown += "\\x" + hex_byte(u);
    } else {
      shown += c;
    }
  }
  return shown;
}

void StreamOutput::write(const Line& line) {
  if (line.stream == Stream::none) return;
  std::ostream& stream = line.stream == Stream::out ? out_ : err_;
  stream << line.text << std::flush;
}

}  // namespace tool
