/*
 * Turns text into a form an XML report can hold, in one pass that decodes a code point at a time
 * and either copies its original bytes or writes a visible escape in their place.
 */
#include "checks/xml_text.h"

#include <cstdio>

#include "text/utf8.h"

namespace suite {
namespace {

// XML 1.0's Char production, less the noncharacters, which some readers
// refuse and no tool means to print.
bool xml_can_hold(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  // Masking off the lowest bit and the plane number matches both ends of a plane at once: U+1FFFE
  // and U+1FFFF each give 0xFFFE.
  if ((c & 0xFFFE) == 0xFFFE) return false;
  return c <= 0x10FFFF;
}

void append_format(std::string& out, const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

}  // namespace

std::string xml_safe(std::string_view text, bool& escaped) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const auto code_point = utf8::next_code_point(text, at);
    if (!code_point) {
      // The decoder has moved `at` past the malformed bytes, so each byte from `start` up to it
      // gets its own escape.
      for (std::size_t i = start; i < at; ++i)
        append_format(out, "\\x%02X", static_cast<unsigned char>(text[i]));
      escaped = true;
    } else if (!xml_can_hold(*code_point)) {
      append_format(out, "\\u{%x}", static_cast<unsigned>(*code_point));
      escaped = true;
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

std::string xml_safe(std::string_view text) {
  bool escaped = false;
  return xml_safe(text, escaped);
}

}  // namespace suite
