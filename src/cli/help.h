// Help, usage, version and error texts rendered from the grammar records.
// `command_path` is the words that lead to the command, "vesk live start".
#pragma once

#include <string>
#include <string_view>

#include "cli/grammar.h"

namespace cli {

// "<ID>", "[MODE]", "[MESSAGE]...", "--timeout <TIMEOUT>", "--once".
std::string arg_display(const ArgDef& arg);

// "Usage: vesk poll [OPTIONS] <ID> [MODE]", without a newline.
std::string render_usage(const CommandDef& command, std::string_view command_path);

// About text, usage, then the Commands, Arguments and Options sections.
// Hidden subcommands and all aliases are left out.
std::string render_help(const CommandDef& command, std::string_view command_path);

// "vesk VERSION\n".
std::string render_version(const CommandDef& root);

// "error: <text>", the command's usage and a pointer to --help.
std::string render_error(std::string_view text, const CommandDef& command,
                         std::string_view command_path);

}  // namespace cli
