// The reference build of vesk: hands off to a newer installed copy of
// itself when there is one, and otherwise runs the command it was given.
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "dispatch.h"
#include "environment.h"
#include "faults.h"
#include "handoff/contract.h"
#include "trampoline.h"

namespace {

// Help and version go to stdout and succeed; parse errors, and help shown
// for a command line that said nothing, go to stderr and fail.
int report(const cli::Error& error) {
  if (!error.is_informational()) {
    std::cerr << error.message;
    return 2;
  }
  std::string text = error.message;
  if (tool::fault_is(tool::Fault::help_without_banner)) {
    for (std::size_t at; (at = text.find("Ruvaziv vesk messaging")) != std::string::npos;) {
      text.erase(at, std::string_view("Ruvaziv vesk messaging").size());
    }
  }
  std::cout << text;
  return tool::fault_is(tool::Fault::help_exits_1) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGCHLD
  std::signal(SIGCHLD, SIG_DFL);  // ignored, it would make every wait for a child fail
#endif
  if (!tool::configure_fault()) {
    std::cerr << "vesk: VESK_REFERENCE_FAULT names no known fault: '"
              << tool::env_var("VESK_REFERENCE_FAULT").value_or("") << "'\n";
    return 2;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto exit_code = tool::trampoline_if_pending(args)) return *exit_code;

  std::vector<std::string_view> words = {"vesk"};
  words.insert(words.end(), args.begin(), args.end());
  const cli::ParseResult parsed = cli::try_parse_cli(words);
  if (const auto* error = std::get_if<cli::Error>(&parsed)) return report(*error);
  const cli::Cli& command_line = std::get<cli::Cli>(parsed);
  if (!command_line.command) return 2;  // the grammar always yields a command
  const int exit_code = tool::dispatch(*command_line.command, args);
  if (tool::fault_is(tool::Fault::exit_2_after_trampoline) &&
      tool::switch_on(handoff::kTrampolineGuard)) {
    return 2;
  }
  return exit_code;
}
