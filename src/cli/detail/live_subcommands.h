// The subcommands of `live` are a table of their own (live_grammar.cpp);
// the top-level table attaches them to its `live` record.
#pragma once

#include <cstddef>

#include "cli/grammar.h"

namespace cli::detail {

inline constexpr std::size_t kLiveSubcommandCount = 15;
extern const CommandDef kLiveSubcommands[kLiveSubcommandCount];

// `live` with its fifteen subcommands attached in order; `live` must not
// have subcommands of its own yet.
constexpr CommandDef add_live_subcommands(CommandDef live) {
  live.subcommands = kLiveSubcommands;
  return live;
}

}  // namespace cli::detail
