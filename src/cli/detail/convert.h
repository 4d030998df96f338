// From the parser's Matches to the typed model. The parser has already
// checked the command line against the grammar, so these errors arise only
// for Matches that did not come from it. Their messages are bare, without
// the usage context that try_parse_cli adds.
#pragma once

#include <variant>

#include "cli/detail/matches.h"
#include "cli/error.h"
#include "cli/model.h"

namespace cli::detail {

// `matches` is the root's result; its chosen subcommand selects the variant.
// A value of another type than its field's counts as absent.
std::variant<Commands, Error> commands_from_matches(Matches matches);

// `matches` is the result of `live`; its chosen subcommand selects the variant.
std::variant<LiveCommands, Error> live_commands_from_matches(Matches matches);

}  // namespace cli::detail
