/*
 * Decodes and encodes UTF-8. Both is_valid and decode_lossy leave the checking to next_code_point,
 * which moves `at` forward by at least one byte even on bad input, so their loops end. It reads
 * text[at] without a bounds check, so `at` must be below the size.
 */
#include "text/utf8.h"

namespace utf8 {
namespace {

struct LeadByte {
  int length;          // 0: not a lead byte
  unsigned char low;   // the allowed range of the second byte, which rules
  unsigned char high;  // out overlong forms, surrogates and values past U+10FFFF
};

LeadByte classify(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  // Must come before the E1 to EF test, which includes ED and would let surrogates through.
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Masks for the lead byte's payload, indexed by sequence length; entry 0 serves bytes that can't
// lead.
constexpr char32_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};

}  // namespace

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
  const auto lead_byte = static_cast<unsigned char>(text[at]);
  if (lead_byte < 0x80) {
    ++at;
    return lead_byte;
  }
  const LeadByte lead = classify(lead_byte);
  char32_t code_point = lead_byte & kLeadBits[lead.length];
  std::size_t end = at + 1;
  // E2 82 AC gives 2, then 0x82, then 0x20AC. In E2 80 41 the 41 stops the loop with two of three
  // bytes taken, so the result is nullopt and 41 is read next as 'A'.
  for (int k = 1; k < lead.length && end < text.size(); ++k, ++end) {
    const auto byte = static_cast<unsigned char>(text[end]);
    const unsigned char low = k == 1 ? lead.low : 0x80;
    const unsigned char high = k == 1 ? lead.high : 0xBF;
    if (byte < low || byte > high) break;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  const bool complete = lead.length > 0 && end - at == static_cast<std::size_t>(lead.length);
  at = end;
  if (!complete) return std::nullopt;
  return code_point;
}

bool is_valid(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // ASCII needs no decoding, and nearly every argument is ASCII.
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    if (!next_code_point(text, at)) return false;
  }
  return true;
}

std::string decode_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t start = at;
    if (next_code_point(bytes, at)) {
      out.append(bytes.substr(start, at - start));
    } else {
      // One replacement for each broken stretch, not for each byte: E2 80 41 becomes U+FFFD and
      // 'A'.
      append(out, U'\uFFFD');
    }
  }
  return out;
}

// Doesn't check the value, so a surrogate would be encoded as it stands.
void append(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace utf8
