// Resolution of a path to its canonical form through the file system: the
// one file-system query behind the same-file comparison.
#pragma once

#include <filesystem>
#include <system_error>

namespace handoff {

// The absolute form of `path` with links followed, `.` and `..` removed and
// every component in the letter case the file system stores. Fails (sets
// `error`, returns an empty path) when `path` does not name an existing file
// or directory or cannot be read. Throws only std::bad_alloc.
std::filesystem::path canonical_path(const std::filesystem::path& path, std::error_code& error);

}  // namespace handoff
