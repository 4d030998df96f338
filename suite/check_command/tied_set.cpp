/*
 * Holds both ends of a tied run's command line. The check command names a fresh folder with
 * hand_over_dir, learns from handed_report where to look, and starts itself with what
 * tied_arguments built. In that second process run_as_tie takes the same arguments apart, without
 * the leading kRunTied, and runs the set. A change to the order or spelling of the arguments must
 * therefore be made on both sides.
 */
#include "check_command/tied_set.h"

#include <cstdio>
#include <random>

#ifndef _WIN32
#include "platform/tied_run.h"
#endif

namespace check_command {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHandOverOption = "--hand-over=";
// The set writes under this name while the command polls for the other, so a report still being
// written is not taken for a finished one.
constexpr char kWritten[] = "written.xml";
constexpr char kHanded[] = "report.xml";

}  // namespace

fs::path hand_over_dir(const fs::path& base) {
  std::random_device random;
  char name[40];
  std::snprintf(name, sizeof name, "vesk-check-%08x%08x", random(), random());
  return base / name;
}

fs::path handed_report(const fs::path& hand_over_dir) {
  return hand_over_dir / kHanded;
}

std::vector<std::string> tied_arguments(const fs::path& program,
                                        const std::vector<std::string>& args,
                                        const std::optional<fs::path>& hand_over) {
  std::vector<std::string> tied = {std::string(kRunTied)};
  if (hand_over) tied.push_back(std::string(kHandOverOption) + hand_over->string());
  tied.push_back(program.string());
  tied.insert(tied.end(), args.begin(), args.end());
  return tied;
}

#ifndef _WIN32

int run_as_tie(const std::vector<std::string>& args) {
  std::size_t at = 0;
  std::optional<platform::HandOver> hand_over;
  // Recognised only in first place; anywhere after the program it would be passed to the set as
  // its own argument.
  if (at < args.size() && args[at].starts_with(kHandOverOption)) {
    const fs::path dir = args[at++].substr(kHandOverOption.size());
    hand_over = platform::HandOver{dir, dir / kWritten, dir / kHanded};
  }
  if (at == args.size()) {
    std::fprintf(stderr, "vesk-handoff-check: %s needs a program to run\n", kRunTied.data());
    return 2;
  }
  const std::string program = args[at++];
  std::vector<std::string> program_args(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());
  if (hand_over) program_args.push_back("--gtest_output=xml:" + hand_over->written.string());
  platform::TiedRun result;
  if (const std::error_code error = platform::run_tied(program, program_args, hand_over, result)) {
    std::fprintf(stderr, "vesk-handoff-check: cannot run %s: %s\n", program.c_str(),
                 error.message().c_str());
    return 2;
  }
  // Outranks the set's own status: even a set that ended with 0 gives 2 when its report did not
  // get across.
  if (result.hand_over_error) {
    std::fprintf(stderr, "vesk-handoff-check: cannot hand the report of %s over: %s\n",
                 program.c_str(), result.hand_over_error.message().c_str());
    return 2;
  }
  return result.exit_code;
}

#endif

}  // namespace check_command
