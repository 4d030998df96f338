// vesk-parse: shows how the `vesk` grammar reads a command line.
//
//   vesk-parse [--pretty] ARGS...
//
// Parses ARGS as the words after `vesk` and prints the parsed command on
// stdout (exit 0), or the parse error, help or version text on stderr
// (exit 1).
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  int first = 1;
  bool pretty = false;
  if (argc > 1 && std::string_view(argv[1]) == "--pretty") {
    pretty = true;
    first = 2;
  }
  std::vector<std::string_view> words{"vesk"};
  for (int i = first; i < argc; ++i)
    words.emplace_back(argv[i]);

  const cli::ParseResult result = cli::try_parse_cli(words);
  if (const auto* error = std::get_if<cli::Error>(&result)) {
    std::fputs(error->message.c_str(), stderr);
    return 1;
  }
  const std::string line = cli::debug_string(std::get<cli::Cli>(result).command, pretty);
  std::printf("%s\n", line.c_str());
  return 0;
}
