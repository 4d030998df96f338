/*
 * Gives a file's size and its modification time in nanoseconds, following symbolic links, or
 * nullopt when stat fails.
 */
#include <sys/stat.h>

#include "file_stamp.h"

namespace tool {

std::optional<FileStamp> file_stamp(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace tool
