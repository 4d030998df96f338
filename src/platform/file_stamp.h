// What tells a file's new content from its old without reading it: its size
// and its modification time, at the finest resolution the system keeps
// (the C runtime's stat on Windows keeps whole seconds only).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

struct FileStamp {
  std::uint64_t size;
  std::int64_t modified;  // in the system's own unit
  bool operator==(const FileStamp&) const = default;
};

// How coarse a modification time may be: whole seconds in Windows builds,
// two seconds on FAT; Linux stamps with a clock that moves in ticks of some
// milliseconds. Two changes within it of each other may leave one stamp.
inline constexpr auto kModificationTimeResolution = std::chrono::seconds(2);

// nullopt when the file cannot be looked at (missing, say).
std::optional<FileStamp> file_stamp(const std::filesystem::path& file);

}  // namespace platform
