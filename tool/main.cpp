// The reference build of vesk: hands off to a newer installed copy of
// itself when there is one, and otherwise runs the command it was given.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "dispatch.h"
#include "trampoline.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto exit_code = tool::trampoline_if_pending(args)) return *exit_code;

  std::vector<std::string_view> words = {"vesk"};
  words.insert(words.end(), args.begin(), args.end());
  const cli::ParseResult parsed = cli::try_parse_cli(words);
  if (const auto* error = std::get_if<cli::Error>(&parsed)) {
    if (error->is_informational()) {
      std::cout << error->message;
      return 0;
    }
    std::cerr << error->message;
    return 2;
  }
  const cli::Cli& command_line = std::get<cli::Cli>(parsed);
  if (!command_line.command) return 2;  // the grammar always yields a command
  return tool::dispatch(*command_line.command, args);
}
