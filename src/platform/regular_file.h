// Reading, creating and copying files in directories that other hands may
// have changed: a FIFO, socket, device or directory where a file belongs is
// reported, never opened for a blocking read, and a new file is never
// created through a symbolic link (a dangling link stays dangling).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

struct RegularFileRead {
  enum class Status { ok, missing, not_regular, too_large, failed };
  Status status = Status::missing;
  std::string bytes;      // when ok: the whole file; when too_large: its first max_bytes
  std::error_code error;  // when failed
};

// The error of a path where a regular file belongs but something else
// stands: "not a regular file".
std::error_code not_a_regular_file();

// Reads `file` (following links) when it is a regular file of at most
// `max_bytes` bytes.
RegularFileRead read_regular_file(const std::filesystem::path& file, std::size_t max_bytes);

// Creates `file` empty where no entry of that name exists, not even a
// dangling link; an existing entry is left as it is and is no error.
std::error_code create_file_if_absent(const std::filesystem::path& file);

// Copies the regular file `from`, not through a symbolic link, to a new
// file `to`, where no entry may be (`file_exists` otherwise), and flushes
// it to the disk. A copy that fails is removed again, and the error is the
// system's own: a full disk says "No space left on device", where
// std::filesystem::copy_file says only "Input/output error".
std::error_code copy_regular_file(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

}  // namespace platform
