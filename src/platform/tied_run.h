// Running a program on this process's standard streams, tied to it: it is
// asked to end (SIGTERM) when this process ends in any way, and the first
// request to stop that reaches this process (kStopSignals) is
// passed on to it once; later ones are not. POSIX only.
//
// Linux sends a parent-death signal each time a thread of the parent
// process ends while the child is its child, so a child of a process with
// several threads can get it several times, which a program that takes a
// second request as "stop at once" must not see. A process running this,
// single-threaded, in between takes the repeats.
//
// A file the program writes for the process that started this one (the
// reader) can be handed over through a folder of the run's own, so that
// no file or folder of it outlives both: the folder is made here, the file
// gets its final name only once the program has ended (an empty file when
// the program wrote none), and it is removed with the folder once the
// reader has taken it (read and removed it) or has ended.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

struct HandOver {
  // Made by run_tied (owner only; it must not exist yet), removed before
  // run_tied returns.
  std::filesystem::path dir;
  std::filesystem::path written;  // in `dir`: where the program writes the file
  std::filesystem::path handed;   // in `dir`: the file's name for the reader
};

struct TiedRun {
  // The program's exit code, or 128 + the signal that ended it.
  int exit_code = 0;
  // The file could not be handed over (the program ran).
  std::error_code hand_over_error;
};

// Holds the stop signals and SIGCHLD and ignores SIGPIPE (a reader of this
// process's streams that went away must not end it before it has cleaned
// up) for the rest of this process's life, runs the program and waits for
// its end; with a hand-over, then waits for the reader. The error is set
// when the program cannot be started or waited for, or the folder cannot be
// made.
std::error_code run_tied(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::optional<HandOver>& hand_over, TiedRun& result);

}  // namespace platform
