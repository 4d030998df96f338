// A set's run below the check command's tie (vesk-handoff-check --run-tied,
// platform/tied_run.h), POSIX only: the command line that starts it, and
// the tie's side, which hands the set's report over to the command through
// a folder of the run's own, so that no report and no folder outlives both
// the tie and the command however the command ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check_command {

inline constexpr std::string_view kRunTied = "--run-tied";

// A fresh, unpredictable name for a run's hand-over folder in `base`: the
// tie makes it, exclusively, and removes it.
std::filesystem::path hand_over_dir(const std::filesystem::path& base);

// Where the report is once the set has ended and the tie handed it over:
// the command takes it (reads and removes it) from there.
std::filesystem::path handed_report(const std::filesystem::path& hand_over_dir);

// The arguments of `tie` (this command's executable) that run `program`
// with `args` tied to it; with a hand-over folder, the set is given a
// report to write in it.
std::vector<std::string> tied_arguments(const std::filesystem::path& program,
                                        const std::vector<std::string>& args,
                                        const std::optional<std::filesystem::path>& hand_over);

// The tie's side, given the arguments after kRunTied. Its status is the
// set's, or 2 after a line on stderr when the set could not be run or its
// report could not be handed over.
int run_as_tie(const std::vector<std::string>& args);

}  // namespace check_command
