// Replacing a file so that a reader sees either the old bytes or the new,
// never a mixture, and a crash or a failed write leaves the old file.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// Who may read the new file (POSIX; Windows files take their folder's
// access).
enum class NewFileAccess {
  owner,     // 0600 less the umask: a record of the tool's own
  as_usual,  // 0666 less the umask, as an ordinary program makes a file
};

// Writes `bytes` to a new temporary file beside `target`, made exclusively
// under an unpredictable name (never through a link another hand planted
// there), flushes it to the disk and renames it over `target` (a link at
// `target` is replaced, not followed). On failure the temporary file is
// removed, `target` is untouched and the error is the system's own (a full
// disk says so).
std::error_code replace_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                        NewFileAccess access = NewFileAccess::owner);

}  // namespace platform
