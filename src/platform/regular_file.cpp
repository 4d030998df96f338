#include "platform/regular_file.h"

#include <algorithm>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <fstream>

#include "platform/last_error_win32.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/detail/last_error_posix.h"
#endif

namespace platform {
namespace {

class RegularFileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "regular file"; }
  std::string message(int) const override { return "not a regular file"; }
};

// The buffer a read starts with: the file's size as it was, and a byte
// more, which shows that it grew or went beyond the cap. Sized from the
// file, not the cap, so that a small file read under a large cap holds no
// more memory than it needs.
std::size_t first_buffer_size(std::uintmax_t file_size, std::size_t max_bytes) {
  return static_cast<std::size_t>(std::min<std::uintmax_t>(file_size, max_bytes)) + 1;
}

// Makes room for more when the `have` bytes read fill `bytes` (the file grew
// since its size was taken), doubling up to the cap and a byte; false when
// the buffer is full at that size, so that the read stops.
bool grow_if_full(std::string& bytes, std::size_t have, std::size_t max_bytes) {
  if (have < bytes.size()) return true;
  if (have > max_bytes) return false;
  bytes.resize(std::min(max_bytes + 1, have * 2));
  return true;
}

void keep_read_bytes(RegularFileRead& read, std::size_t have, std::size_t max_bytes) {
  read.bytes.resize(std::min(have, max_bytes));
  if (have > max_bytes) read.status = RegularFileRead::Status::too_large;
}

}  // namespace

std::error_code not_a_regular_file() {
  static const RegularFileCategory category;
  return {1, category};
}

#ifdef _WIN32

// Windows keeps no FIFOs or sockets in its directories; a directory or a
// device name is what can stand where a file belongs.
RegularFileRead read_regular_file(const std::filesystem::path& file, std::size_t max_bytes) {
  RegularFileRead read;
  const auto type = std::filesystem::status(file, read.error).type();
  if (type == std::filesystem::file_type::not_found) return {};
  if (read.error) return {RegularFileRead::Status::failed, {}, read.error};
  if (type != std::filesystem::file_type::regular)
    return {RegularFileRead::Status::not_regular, {}, {}};
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) {
    return {RegularFileRead::Status::failed, {}, std::make_error_code(std::errc::io_error)};
  }
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(file, size_error);
  read.bytes.resize(first_buffer_size(size_error ? 0 : size, max_bytes));
  std::size_t have = 0;
  while (in && grow_if_full(read.bytes, have, max_bytes)) {
    in.read(read.bytes.data() + have, static_cast<std::streamsize>(read.bytes.size() - have));
    have += static_cast<std::size_t>(in.gcount());
  }
  if (in.bad()) {
    return {RegularFileRead::Status::failed, {}, std::make_error_code(std::errc::io_error)};
  }
  read.status = RegularFileRead::Status::ok;
  keep_read_bytes(read, have, max_bytes);
  return read;
}

std::error_code create_file_if_absent(const std::filesystem::path& file) {
  std::error_code error;
  if (std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found)
    return {};
  const HANDLE created = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_FILE_EXISTS ? std::error_code() : last_error();
  }
  ::CloseHandle(created);
  return {};
}

std::error_code copy_regular_file(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  std::error_code error;
  const auto type = std::filesystem::symlink_status(from, error).type();
  if (error) return error;
  if (type != std::filesystem::file_type::regular) return not_a_regular_file();
  if (::CopyFileW(from.c_str(), to.c_str(), /*bFailIfExists=*/TRUE)) return {};
  const DWORD code = ::GetLastError();
  // Any other failure came after the copy was created: it is this call's.
  if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) ::DeleteFileW(to.c_str());
  return {static_cast<int>(code), std::system_category()};
}

#else

RegularFileRead read_regular_file(const std::filesystem::path& file, std::size_t max_bytes) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return {RegularFileRead::Status::failed, {}, detail::last_error()};
  }
  RegularFileRead read;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    read = {RegularFileRead::Status::failed, {}, detail::last_error()};
  } else if (!S_ISREG(info.st_mode)) {
    read.status = RegularFileRead::Status::not_regular;
  } else {
    read.status = RegularFileRead::Status::ok;
    read.bytes.resize(first_buffer_size(static_cast<std::uintmax_t>(info.st_size), max_bytes));
    std::size_t have = 0;
    while (grow_if_full(read.bytes, have, max_bytes)) {
      const ssize_t got = ::read(fd, read.bytes.data() + have, read.bytes.size() - have);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        read = {RegularFileRead::Status::failed, {}, detail::last_error()};
        break;
      }
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
    }
    if (read.status == RegularFileRead::Status::ok) keep_read_bytes(read, have, max_bytes);
  }
  ::close(fd);
  return read;
}

std::error_code create_file_if_absent(const std::filesystem::path& file) {
  // O_EXCL fails on any existing entry, a dangling link included, instead
  // of creating the file the link points at.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST ? std::error_code() : detail::last_error();
  ::close(fd);
  return {};
}

namespace {

// Writes what `in` holds from where it stands to `out`.
std::error_code copy_bytes(int in, int out) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return {};
    if (got < 0) {
      if (errno == EINTR) continue;
      return detail::last_error();
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (written < 0 && errno != EINTR) return detail::last_error();
      if (written > 0) done += written;
    }
  }
}

// The open regular file `from`, or -1 with `error` set.
int open_regular(const std::filesystem::path& from, struct stat& info, std::error_code& error) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = detail::last_error();
  } else if (::fstat(fd, &info) != 0) {
    error = detail::last_error();
  } else if (!S_ISREG(info.st_mode)) {
    error = not_a_regular_file();
  }
  if (error && fd >= 0) ::close(fd);
  return error ? -1 : fd;
}

}  // namespace

std::error_code copy_regular_file(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  struct stat info {};
  std::error_code error;
  const int in = open_regular(from, info, error);
  if (in < 0) return error;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         info.st_mode & 07777);
  if (out < 0) {
    error = detail::last_error();
    ::close(in);
    return error;
  }
  error = copy_bytes(in, out);
  if (!error && ::fsync(out) != 0) error = detail::last_error();
  if (::close(out) != 0 && !error) error = detail::last_error();
  ::close(in);
  if (error) ::unlink(to.c_str());
  return error;
}

#endif

}  // namespace platform
