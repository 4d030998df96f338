// Characters that printed text must show escaped: they move a terminal's
// cursor, end lines, start escape sequences or reorder what follows them,
// so that a name printed raw could show as another name. C0 (below 0x20),
// DEL and C1 (U+0080 to U+009F; some terminals take U+009B as an escape
// sequence's start) are the control characters; U+2028 and U+2029 end a
// line in many viewers; the bidirectional formatting characters (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) reverse or isolate
// the text around them.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The length in bytes of the character at `at` in `text` when it must be
// shown escaped: 1 for C0 and DEL, 2 for C1 and U+061C, 3 for the others in
// UTF-8; 0 for anything else, including a sequence cut short.
constexpr std::size_t escaped_character_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned c = byte(0);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;
  if (c == 0xD8 && byte(1) == 0x9C) return 2;  // U+061C
  if (c != 0xE2) return 0;
  const unsigned second = byte(1), third = byte(2);
  if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE)))
    return 3;  // U+200E, U+200F, U+2028 to U+202E
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;  // U+2066 to U+2069
  return 0;
}

// The code point of the escaped character of `length` bytes at `at`.
constexpr char32_t escaped_code_point(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if (length == 1) return byte(0);
  if (length == 2) return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
  return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
}

// C0, DEL or C1 only: what an id or an install path may not hold at all.
constexpr bool holds_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t length = escaped_character_length(text, at);
    if (length == 1 || (length == 2 && text[at] == '\xC2')) return true;
  }
  return false;
}

constexpr bool holds_escaped_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (escaped_character_length(text, at) != 0) return true;
  }
  return false;
}

}  // namespace text
