/*
 * Checks that a report can be written before there is one, and later puts the finished text in
 * place. Preparing a path goes through the same atomic replacement as the final write, so a path
 * that cannot take a report tends to fail early.
 */
#include "check_command/report_file.h"

#include <string>

#include "platform/atomic_file.h"

namespace check_command {
namespace {

namespace fs = std::filesystem;

// What stands where the report belongs when it is no regular file.
class NotARegularFile final : public std::error_category {
 public:
  const char* name() const noexcept override { return "report path"; }
  std::string message(int type) const override {
    return "it is " + what(static_cast<fs::file_type>(type)) + ", not a regular file";
  }

 private:
  static std::string what(fs::file_type type) {
    switch (type) {
      case fs::file_type::directory:
        return "a directory";
      case fs::file_type::symlink:
        return "a symbolic link";
      case fs::file_type::fifo:
        return "a FIFO";
      case fs::file_type::socket:
        return "a socket";
      case fs::file_type::character:
        return "a character device";
      case fs::file_type::block:
        return "a block device";
      default:
        return "something else";
    }
  }
};

std::error_code not_a_regular_file(fs::file_type type) {
  // An error_code keeps a pointer to its category and compares categories by address, so there has
  // to be one instance that outlives the call.
  static const NotARegularFile category;
  return {static_cast<int>(type), category};
}

}  // namespace

std::error_code prepare_report_file(const fs::path& file) {
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (error) return error;
  // Does not follow links, so a symbolic link is refused even when it leads to a regular file.
  const fs::file_type type = fs::symlink_status(file, error).type();
  // Asked before `error`, because a missing file may set that as well and is no failure here.
  if (type == fs::file_type::not_found) {
    error.clear();
  } else if (error) {
    return error;
  } else if (type != fs::file_type::regular) {
    return not_a_regular_file(type);
  }
  // A trial write of an empty file; removing it afterwards also takes away any earlier report.
  if ((error = write_report_file(file, ""))) return error;
  fs::remove(file, error);
  return error;
}

std::error_code write_report_file(const fs::path& file, std::string_view text) {
  return platform::replace_file_atomically(file, text, platform::NewFileAccess::as_usual);
}

}  // namespace check_command
