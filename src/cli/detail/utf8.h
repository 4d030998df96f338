// UTF-8 decoding for argument checks, error texts and the debug rendering.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cli::detail {

// Decodes the code point that starts at text[at] and moves `at` past it.
// An invalid sequence yields nothing and moves `at` past one byte.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at);

bool is_valid_utf8(std::string_view text);

// The text with U+FFFD in place of every invalid byte.
std::string lossy_utf8(std::string_view text);

// Appends the UTF-8 encoding of a valid code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace cli::detail
