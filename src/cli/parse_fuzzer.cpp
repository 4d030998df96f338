// libFuzzer target: arbitrary argument vectors through try_parse_cli.
// The input is the words after the program name, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/cli.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> argv{"vesk"};
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    argv.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (input.empty()) argv.pop_back();

  const cli::ParseResult result = cli::try_parse_cli(argv);
  if (const auto* error = std::get_if<cli::Error>(&result)) {
    require(!error->message.empty() && error->message.back() == '\n');
    return 0;
  }
  // A successful parse always has a subcommand, renders in both forms and
  // is the same on a second run.
  const cli::Cli& cli = std::get<cli::Cli>(result);
  require(cli.command.has_value());
  require(cli::debug_string(cli.command).starts_with("Some("));
  require(!cli::debug_string(cli.command, true).empty());
  const cli::ParseResult again = cli::try_parse_cli(argv);
  require(std::holds_alternative<cli::Cli>(again) && std::get<cli::Cli>(again) == cli);
  return 0;
}
