// What the suite does when it is interrupted (POSIX: SIGINT, SIGTERM, SIGHUP
// or SIGQUIT; Windows: Ctrl-C, Ctrl-Break or closing the console): it ends every
// running tool and everything the tools started, removes the temporary
// directories of the running scenario (keeps them under --keep-failed-dirs,
// saying where), says that the run was interrupted and by what, and exits
// with 128 + the signal's number (Windows: 130 for Ctrl-C, 149 for
// Ctrl-Break, 129 for closing the console). A second interruption while it
// cleans up ends the suite at once.
#pragma once

#include <filesystem>
#include <string_view>

namespace suite {

// Sets the handling up. Call before any thread starts: on POSIX the signals
// are blocked in every thread and taken by a watcher thread of their own. An
// interruption that the suite inherited as ignored stays ignored.
void handle_interruptions(bool keep_dirs);

// A temporary directory that an interruption removes even under
// --keep-failed-dirs, since it holds no scenario's files: the copy of a tool
// that --tool named. It is kept all the same when a failed scenario's
// directories were kept, whose printed commands run that copy.
void remove_even_when_keeping(const std::filesystem::path& dir);

// What the kept copy of a --tool file is listed as.
inline constexpr std::string_view kToolCopyOwner = "the copy of the --tool file";

// Everything but the exit, the same on every platform.
void clean_up_after_interruption(std::string_view cause, bool keep_dirs);

}  // namespace suite
