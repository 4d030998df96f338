#include "dispatch.h"

#include <iostream>

#include "cli/grammar.h"
#include "commands/commands.h"
#include "settings.h"

namespace tool {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The reference tool implements what its handoff needs; the rest of the
// grammar parses but says so rather than pretending to succeed.
int not_available(std::string_view command) {
  std::cerr << "vesk: '" << command << "' is not available in the reference tool\n";
  return 2;
}

int dispatch_live(const cli::LiveCommands& command, const Behaviour& behaviour) {
  return std::visit(
      Overloaded{
          [&](const cli::live::Start& c) { return run_live_start(c, behaviour); },
          [](const cli::live::Stop& c) { return run_live_stop(c); },
          [&](const auto&) {
            const cli::CommandDef& live = *cli::find_subcommand(cli::build_cli_command(), "live");
            return not_available("live " + std::string(live.subcommands[command.index()].name));
          },
      },
      command);
}

// The commands that keep data under KIV_HOME.
bool uses_data_home(const cli::Commands& command) {
  if (const auto* live = std::get_if<cli::commands::Live>(&command)) {
    return std::holds_alternative<cli::live::Start>(live->command) ||
           std::holds_alternative<cli::live::Stop>(live->command);
  }
  return std::holds_alternative<cli::commands::List>(command) ||
         std::holds_alternative<cli::commands::Whoami>(command) ||
         std::holds_alternative<cli::commands::Poll>(command);
}

}  // namespace

int dispatch(const cli::Commands& command, const std::vector<std::string>& args,
             const Behaviour& behaviour, Output& out) {
  if (uses_data_home(command)) {
    if (const auto problem = data_home_problem()) {
      std::cerr << "vesk: " << *problem << '\n';
      return 2;
    }
  }
  return std::visit(
      Overloaded{
          [&](const cli::commands::List& c) { return run_list(c, out); },
          [](const cli::commands::Whoami&) { return run_whoami(); },
          [&](const cli::commands::Poll& c) { return run_poll(c, args, behaviour, out); },
          [&](const cli::commands::Live& c) { return dispatch_live(c.command, behaviour); },
          [&](const auto&) {
            return not_available(cli::build_cli_command().subcommands[command.index()].name);
          },
      },
      command);
}

}  // namespace tool
