/*
 * Asks the system for a file's size and modification time by path and packs both into one
 * comparable value, or nullopt when the query fails.
 */
#include "platform/file_stamp.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace platform {

std::optional<FileStamp> file_stamp(const std::filesystem::path& file) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
  // The high half is widened first, since shifting a 32-bit value by 32 is undefined; join(1, 5)
  // gives 4294967301.
  const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
  return FileStamp{join(info.nFileSizeHigh, info.nFileSizeLow),
                   static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                  info.ftLastWriteTime.dwLowDateTime))};
#else
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
#endif
}

}  // namespace platform
