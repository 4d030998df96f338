#include <string>
#include <variant>
#include <vector>

#include "checks/check.h"
#include "cli/cli.h"
#include "scenarios/scenarios.h"

namespace scenarios {
namespace {

// Parses `argv` and returns its _psyche-wrapper command; fails the scenario
// with `must_parse` when the vector does not parse.
cli::commands::PsycheWrapper parse_psyche_wrapper(const std::vector<std::string>& argv,
                                                  std::string_view must_parse) {
  cli::ParseResult result = cli::try_parse_cli(argv);
  if (const auto* error = std::get_if<cli::Error>(&result)) {
    suite::fail(std::string(must_parse) + ": " + error->message);
  }
  const std::optional<cli::Commands>& command = std::get<cli::Cli>(result).command;
  const auto* wrapper = command ? std::get_if<cli::commands::PsycheWrapper>(&*command) : nullptr;
  if (!wrapper) suite::fail("expected Commands::PsycheWrapper, got " + cli::debug_string(command));
  return *wrapper;
}

// The four leading positionals are the same in both forms; only the gate
// value and what its check says differ.
void check_wrapper(const cli::commands::PsycheWrapper& wrapper, std::string_view pulse_psyche,
                   std::string_view pulse_psyche_message) {
  suite::check_eq(wrapper.self_id, "zorrel");
  suite::check_eq(wrapper.period, std::uint64_t{480});
  suite::check_eq(wrapper.gen, std::uint32_t{30});
  suite::check_eq(wrapper.session_name, "zorrel-session");
  suite::check_eq(wrapper.pulse_psyche, pulse_psyche, pulse_psyche_message);
}

}  // namespace

void psyche_wrapper_5arg_argv_backward_compat() {
  const cli::commands::PsycheWrapper legacy = parse_psyche_wrapper(
      {"vesk", "_psyche-wrapper", "zorrel", "480", "30", "zorrel-session"},
      "legacy 5-arg _psyche-wrapper argv must parse against the new executable");
  check_wrapper(legacy, "0",
                "5-arg argv must default pulse_psyche to \"0\" (legacy v1.11.8 behaviour)");

  const cli::commands::PsycheWrapper current = parse_psyche_wrapper(
      {"vesk", "_psyche-wrapper", "zorrel", "480", "30", "zorrel-session", "1"},
      "6-arg _psyche-wrapper argv must keep parsing identically");
  check_wrapper(current, "1", "explicit 6-arg pulse_psyche=\"1\" must survive parse unchanged");
}

}  // namespace scenarios
