// The `vesk` command line: the parser's entry, the typed model and its
// debug rendering.
//
//   auto result = cli::try_parse_cli(argv);
//   if (auto* error = std::get_if<cli::Error>(&result)) { ...error->message... }
//   const cli::Cli& parsed = std::get<cli::Cli>(result);
//
// The grammar table (cli/grammar.h) and its help rendering (cli/help.h) are
// there for whoever needs the records themselves; cli/detail/ holds the
// parser's internals.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/debug.h"
#include "cli/error.h"
#include "cli/model.h"

namespace cli {

using ParseResult = std::variant<Cli, Error>;

// `argv[0]` is the program name and is not read. Returns the parsed command
// line, or one error rendered with its usage context (help and version
// requests included, see Error::is_informational). Prints nothing.
ParseResult try_parse_cli(std::span<const std::string_view> argv);
ParseResult try_parse_cli(const std::vector<std::string>& argv);

}  // namespace cli
