// Control characters, which move a terminal's cursor, end lines or start
// escape sequences when printed: C0 (below 0x20), DEL, and C1 (U+0080 to
// U+009F, two bytes in UTF-8; some terminals take U+009B as an escape
// sequence's start).
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The length in bytes of the control character at `at` in `text`: 1 for
// C0 and DEL, 2 for a C1 character in UTF-8, 0 for anything else.
constexpr std::size_t control_character_length(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

constexpr bool holds_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (control_character_length(text, at) != 0) return true;
  }
  return false;
}

}  // namespace text
