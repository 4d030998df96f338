/*
 * Reads a process's stat line under /proc and picks out its id, parent, process group, start time
 * and whether it is a zombie or dead. read_proc_stat fetches the line and hands it to
 * parse_proc_stat, which walks the fields after the name in order. A process that cannot be read,
 * a short line or a malformed number gives nullopt, not a partly filled result.
 */
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <string>

#include "platform/detail/proc_stat_linux.h"

namespace platform::linux_proc {
namespace {

// The field after `text` and the whitespace before it; false when there is none.
bool next_field(std::string_view& text, std::string_view& field) {
  const std::size_t start = text.find_first_not_of(" \n");
  if (start == std::string_view::npos) return false;
  const std::size_t end = text.find_first_of(" \n", start);
  // At the last field end may be npos; substr then cuts the oversized count to what is left.
  field = text.substr(start, end - start);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  return true;
}

template <class Number>
bool to_number(std::string_view field, Number& number) {
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  // The number must fill the whole field: "12x" stops at the x and is refused.
  return error == std::errc() && end == field.data() + field.size();
}

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
  ProcStat stat{};
  const std::size_t name_start = text.find(" (");
  // The name may itself hold spaces and parentheses, so the last ')' ends it: in "7 (a) b) S 1"
  // the fields resume at S.
  const std::size_t name_end = text.rfind(')');
  if (name_start == std::string_view::npos || name_end == std::string_view::npos ||
      name_end < name_start || !to_number(text.substr(0, name_start), stat.pid)) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(name_end + 1);
  std::string_view field;
  // Field 3 is the state, 4 the parent, 5 the process group, 22 the start.
  for (int number = 3; number <= 22; ++number) {
    if (!next_field(rest, field)) return std::nullopt;
    // The comma expression stores the flag and yields true, so no state is refused; fields without
    // a case are skipped.
    const bool read = number == 3    ? (stat.zombie = field == "Z" || field == "X", true)
                      : number == 4  ? to_number(field, stat.parent)
                      : number == 5  ? to_number(field, stat.group)
                      : number == 22 ? to_number(field, stat.start_time)
                                     : true;
    if (!read) return std::nullopt;
  }
  return stat;
}

std::optional<ProcStat> read_proc_stat(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[2048];  // a line is a few hundred bytes, a name at most 64 of them
  const ssize_t count = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (count <= 0) return std::nullopt;
  return parse_proc_stat(std::string_view(buffer, static_cast<std::size_t>(count)));
}

}  // namespace platform::linux_proc
