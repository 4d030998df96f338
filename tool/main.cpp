// The reference build of vesk: hands off to a newer installed copy of
// itself when there is one, and otherwise runs the command it was given.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "collaborators.h"
#include "dispatch.h"
#include "faults/built_in_fault.h"
#include "faults/fault_wiring.h"
#include "faults/skew_actions.h"
#include "handoff/contract.h"
#include "handoff/trampoline.h"
#include "settings.h"

namespace {

// The exit code of a run that ended on an internal error (sysexits'
// EX_SOFTWARE).
constexpr int kInternalErrorExitCode = 70;

// Help and version go to stdout and succeed; parse errors, and help shown
// for a command line that said nothing, go to stderr and fail.
int report(const cli::Error& error, tool::Output& out) {
  if (!error.is_informational()) {
    std::cerr << error.message;
    return 2;
  }
  out.marker(tool::Marker::help, {.detail = error.message});
  return out.exit_code(tool::Exit::help, 0);
}

int run(const std::vector<std::string>& args, const tool::Collaborators& tool) {
  if (const auto exit_code = tool::trampoline_if_pending(args, tool)) return *exit_code;

  std::vector<std::string_view> words = {"vesk"};
  words.insert(words.end(), args.begin(), args.end());
  if (tool.behaviour.setup_option_renamed) tool::faults::accept_renamed_setup(words);
  const cli::ParseResult parsed = cli::try_parse_cli(words);
  if (const auto* error = std::get_if<cli::Error>(&parsed)) return report(*error, tool.out);
  const cli::Cli& command_line = std::get<cli::Cli>(parsed);
  if (!command_line.command) return 2;  // the grammar always yields a command
  const int exit_code = tool::dispatch(*command_line.command, args, tool);
  const bool guarded = tool::switch_on(handoff::kTrampolineGuard);
  return tool.out.exit_code(guarded ? tool::Exit::guarded_run : tool::Exit::run, exit_code);
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // A parent that ignores SIGCHLD would leave us unable to wait for the
  // copies we start.
  ::signal(SIGCHLD, SIG_DFL);
#endif
  if (tool::kStartDelay.count() > 0) std::this_thread::sleep_for(tool::kStartDelay);
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The tool as it should be; a deliberate fault decorates one of these.
  tool::StreamOutput out(std::cout, std::cerr);
  tool::SystemLauncher launcher;
  tool::SystemInstallation installation;
  const tool::SystemLiveness liveness;
  tool::NestedPsyche psyche;
  const tool::SystemPerchScan perches;
  tool::RecordAgentStop agents;
  const tool::Behaviour correct;
  const tool::Collaborators system{out,    launcher, installation, liveness,
                                   psyche, perches,  agents,       correct};
  // The last guard: whatever escapes the commands (memory exhausted, say)
  // ends the tool with a word and a code of its own rather than an abort;
  // on the way out every registration gives its perch back.
  try {
    return tool::run_with_configured_fault(
        system, out, tool::kBuiltInFault,
        [&](const tool::Collaborators& collaborators) { return run(args, collaborators); });
  } catch (const std::exception& error) {
    std::cerr << "vesk: internal error: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "vesk: internal error\n";
  }
  return kInternalErrorExitCode;
}
