// UTF-8 decoding: for the parser's argument checks and error texts, the
// debug rendering and the decoding of a tool's captured output. Every
// ill-formed sequence is handled by one rule, Unicode's "maximal subpart":
// the longest start of a valid sequence is one error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace utf8 {

// Decodes the code point that starts at text[at] and moves `at` past it.
// An ill-formed sequence yields nothing and moves `at` past its maximal
// subpart (at least one byte).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at);

bool is_valid(std::string_view text);

// `bytes` as valid UTF-8: every maximal ill-formed subsequence becomes one
// U+FFFD; valid text passes through unchanged.
std::string decode_lossy(std::string_view bytes);

// Appends the UTF-8 encoding of a valid code point.
void append(std::string& out, char32_t code_point);

}  // namespace utf8
