/*
 * Gives a file's size and last write time in 100-nanosecond ticks, or nullopt when the query
 * fails.
 */
#include <windows.h>

#include "file_stamp.h"

namespace tool {

std::optional<FileStamp> file_stamp(const std::filesystem::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 2
  // give 4294967298.
  const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
  return FileStamp{join(info.nFileSizeHigh, info.nFileSizeLow),
                   static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                  info.ftLastWriteTime.dwLowDateTime))};
}

}  // namespace tool
