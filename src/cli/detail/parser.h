// Reads an argument vector against the grammar records into Matches.
#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "cli/detail/matches.h"
#include "cli/error.h"
#include "cli/grammar.h"

namespace cli::detail {

// `words` are the arguments after the program name. On success every
// argument of each chosen command has its value: given, its default, or
// false for an absent flag; optional arguments without a default stay
// unrecorded. A failure comes back rendered with the usage of the command
// where it happened; help and version requests come back the same way.
std::variant<Matches, Error> parse_matches(const CommandDef& root,
                                           std::span<const std::string_view> words);

}  // namespace cli::detail
