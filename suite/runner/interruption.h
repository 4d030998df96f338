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
// --keep-failed-dirs, since it holds no scenario's files: the copy of a build
// that --tool or --copy named. It is kept all the same, listed as `owner`,
// when a failed scenario's directories were kept, whose printed commands
// and installed copies come from it.
void remove_even_when_keeping(const std::filesystem::path& dir, std::string owner);

// Everything but the exit, the same on every platform.
void clean_up_after_interruption(std::string_view cause, bool keep_dirs);

}  // namespace suite
