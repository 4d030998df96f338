// Unsigned values on the command line: decimal digits only, in range.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cli::detail {

// The value of `text` when it is one or more decimal digits (no sign, no
// spaces) and at most `max`; nothing otherwise.
std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max);

}  // namespace cli::detail
