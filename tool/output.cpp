/*
 * Turns a marker and its subject into a stream and finished text, and writes that text out. Lines
 * meant for reading pass their ids and paths through the \xNN escaper, while message events quote
 * theirs as attribute values. Both escapers ask text::escaped_character_length at each offset
 * whether a character needs escaping, and step over as many bytes as it reports.
 */
#include "output.h"

#include <algorithm>

#include "handoff/contract.h"
#include "text/control_characters.h"

namespace tool {

namespace {

// Whether the system's own separator is a backslash, which a printed path
// then shows as it is (Windows).
constexpr bool kBackslashSeparates = std::filesystem::path::preferred_separator == '\\';

std::string hex_byte(unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[c >> 4], kDigits[c & 0xF]};
}

// As few hex digits as it takes, at least two.
std::string hex_code_point(char32_t c) {
  // The high byte is written only when there is one: U+202E gives "202E", while U+001B gives just
  // "1B".
  std::string digits = c > 0xFF ? hex_byte(static_cast<unsigned char>(c >> 8)) : "";
  return digits + hex_byte(static_cast<unsigned char>(c & 0xFF));
}

// The escaped characters, and backslashes unless `backslash_as_is`, as
// \xNN escapes, byte by byte.
std::string escaped(std::string_view text, bool backslash_as_is) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool backslash = text[at] == '\\' && !backslash_as_is;
    // A length of zero means the byte is copied as it is. A backslash counts as one byte to
    // escape, so a\b becomes a\x5Cb and a name that spells out \x1B cannot be taken for an escaped
    // control character.
    const std::size_t length =
        std::max<std::size_t>(text::escaped_character_length(text, at), backslash ? 1 : 0);
    if (length == 0) {
      shown += text[at];
      continue;
    }
    for (std::size_t i = 0; i < length; ++i)
      shown += "\\x" + hex_byte(static_cast<unsigned char>(text[at + i]));
    // The loop's own increment adds the last byte: a three-byte character at offset 4 moves `at`
    // to 6 here, and the next round starts at 7.
    at += length - 1;
  }
  return shown;
}

// Where the separator is a slash, a backslash is an ordinary character of a file name and is
// escaped like any other.
std::string shown_path(std::string_view text) {
  return escaped(text, kBackslashSeparates);
}

}  // namespace

Line render(Marker marker, const Subject& s) {
  // Joins the parts and ends the line. The help and message cases bypass it, since their text
  // brings its own newline and would otherwise get a second one.
  auto text = [](auto... parts) {
    std::string joined;
    (joined.append(parts), ...);
    return joined + '\n';
  };
  switch (marker) {
    case Marker::trampoline:
      return {Stream::err, text(handoff::kTrampolineMarker, " ", shown_path(s.target))};
    case Marker::relay:
      return {Stream::err, text(handoff::kHandoffMarker, printable(s.id),
                                handoff::kRelayTargetInfix, shown_path(s.target))};
    case Marker::bubble:
      return {Stream::err, text(handoff::kBubbleTag, printable(s.id))};
    case Marker::defer:
      return {Stream::err, text(handoff::kDeferTag, printable(s.id))};
    case Marker::duplicate:
      return {Stream::err, text(handoff::kDuplicateMarker, " perch ", printable(s.id),
                                " is already polled by process ", s.detail)};
    case Marker::pulse:
      return {Stream::out, text(handoff::kPulseTrigger)};
    case Marker::no_listeners_hint:
      return {Stream::err, text(handoff::kNoOnlineListenersHint)};
    case Marker::help:
      return {Stream::out, std::string(s.detail)};  // ends in its own newline
    case Marker::message:
      return {Stream::out, message_event(s.id, s.detail)};
    case Marker::stopped:
      return {Stream::err, text("poll ", printable(s.id), ": stopped by ", s.detail)};
  }
  // Every marker returns from the switch, so only a value outside the enumeration gets here, and
  // write() drops its line.
  return {Stream::none, {}};
}

std::string attribute_value(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The length counts bytes but the reference names the whole character: the three bytes of
    // U+2028 become one &#x2028; here, where printable() would show \xE2\x80\xA8.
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
  return escaped(text, /*backslash_as_is=*/false);
}

std::string path_text(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  // A std::u8string does not convert to std::string, so its bytes are copied one by one.
  // path.string() would not do instead, as on Windows it gives the native narrow encoding rather
  // than UTF-8.
  return {utf8.begin(), utf8.end()};
}

std::string printable_path(const std::filesystem::path& path) {
  return shown_path(path_text(path));
}

void StreamOutput::write(const Line& line) {
  if (line.stream == Stream::none) return;
  std::ostream& stream = line.stream == Stream::out ? out_ : err_;
  stream << line.text << std::flush;
}

}  // namespace tool
