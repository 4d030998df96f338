#include "output.h"

#include <algorithm>

#include "handoff/contract.h"
#include "text/control_characters.h"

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

std::string hex_byte(unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[c >> 4], kDigits[c & 0xF]};
}

// As few hex digits as it takes, at least two.
std::string hex_code_point(char32_t c) {
  std::string digits = c > 0xFF ? hex_byte(static_cast<unsigned char>(c >> 8)) : "";
  return digits + hex_byte(static_cast<unsigned char>(c & 0xFF));
}

}  // namespace

std::string attribute_value(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const std::size_t length = text::escaped_character_length(text, at)) {
      quoted += "&#x" + hex_code_point(text::escaped_code_point(text, at, length)) + ';';
      at += length - 1;
      continue;
    }
    switch (const char c = text[at]) {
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
        quoted += c;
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
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t length =
        std::max<std::size_t>(text::escaped_character_length(text, at), text[at] == '\\' ? 1 : 0);
    if (length == 0) {
      shown += text[at];
      continue;
    }
    for (std::size_t i = 0; i < length; ++i)
      shown += "\\x" + hex_byte(static_cast<unsigned char>(text[at + i]));
    at += length - 1;
  }
  return shown;
}

void StreamOutput::write(const Line& line) {
  if (line.stream == Stream::none) return;
  std::ostream& stream = line.stream == Stream::out ? out_ : err_;
  stream << line.text << std::flush;
}

}  // namespace tool
