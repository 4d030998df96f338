#include "check_command/report_file.h"

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/process_id.h"

namespace check_command {
namespace {

namespace fs = std::filesystem;

// Unique to this process, in the same folder, so that the rename stays
// within one file system.
fs::path beside(const fs::path& file) {
  fs::path path = file;
  path += ".tmp-" + std::to_string(platform::current_process_id());
  return path;
}

std::error_code write_file(const fs::path& path, std::string_view text) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return {errno != 0 ? errno : EACCES, std::generic_category()};
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return std::make_error_code(std::errc::io_error);
  return {};
}

}  // namespace

std::error_code prepare_report_file(const fs::path& file) {
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (error) return error;
  if (fs::is_directory(file, error)) return std::make_error_code(std::errc::is_a_directory);
  const fs::path probe = beside(file);
  error = write_file(probe, "");
  std::error_code ignored;
  fs::remove(probe, ignored);
  return error;
}

std::error_code remove_earlier_report(const fs::path& file) {
  std::error_code error;
  fs::remove(file, error);
  return error;
}

std::error_code write_report_file(const fs::path& file, std::string_view text) {
  const fs::path temporary = beside(file);
  std::error_code error = write_file(temporary, text);
  if (!error) fs::rename(temporary, file, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return error;
}

}  // namespace check_command
