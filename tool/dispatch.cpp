#include "dispatch.h"

#include <iostream>

#include "cli/grammar.h"
#include "commands/commands.h"
#include "settings.h"

namespace tool {
namespace {

// The parsed form of a top-level command, or of a `live` subcommand, when
// `command` is that one.
template <class Command>
const Command* top_level(const cli::Commands& command) {
  return std::get_if<Command>(&command);
}
template <class Command>
const Command* live(const cli::Commands& command) {
  const auto* live = std::get_if<cli::commands::Live>(&command);
  return live ? std::get_if<Command>(&live->command) : nullptr;
}

// One command that the reference tool implements.
struct Implemented {
  bool (*is)(const cli::Commands& command);
  bool keeps_data;  // under KIV_HOME, which must then be usable
  int (*run)(const cli::Commands& command, const Invocation& invocation);
};

template <auto find, auto handler>
constexpr Implemented command(bool keeps_data) {
  return {[](const cli::Commands& c) { return find(c) != nullptr; }, keeps_data,
          [](const cli::Commands& c, const Invocation& i) { return handler(*find(c), i); }};
}

constexpr Implemented kImplemented[] = {
    command<top_level<cli::commands::List>, run_list>(true),
    command<top_level<cli::commands::Whoami>, run_whoami>(true),
    command<top_level<cli::commands::Poll>, run_poll>(true),
    command<live<cli::live::Start>, run_live_start>(true),
    command<live<cli::live::Stop>, run_live_stop>(true),
};

// The reference tool implements what its handoff needs; the rest of the
// grammar parses but says so rather than pretending to succeed.
int not_available(const cli::Commands& command) {
  const cli::CommandDef& grammar = cli::build_cli_command();
  std::string name(grammar.subcommands[command.index()].name);
  if (const auto* live = std::get_if<cli::commands::Live>(&command)) {
    const cli::CommandDef& live_grammar = *cli::find_subcommand(grammar, "live");
    name += " " + std::string(live_grammar.subcommands[live->command.index()].name);
  }
  std::cerr << "vesk: '" << name << "' is not available in the reference tool\n";
  return 2;
}

}  // namespace

int dispatch(const cli::Commands& command, const std::vector<std::string>& args,
             const Collaborators& tool) {
  for (const Implemented& implemented : kImplemented) {
    if (!implemented.is(command)) continue;
    if (implemented.keeps_data) {
      if (const auto problem = data_home_problem()) {
        std::cerr << "vesk: " << *problem << '\n';
        return 2;
      }
    }
    return implemented.run(command, {args, tool});
  }
  return not_available(command);
}

}  // namespace tool
