// The process table from /proc: one stat file per process.
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/process_table.h"

namespace platform::posix {
namespace {

std::optional<std::string> read_stat(const char* pid) {
  const std::string path = std::string("/proc/") + pid + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  const ssize_t count = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (count <= 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(count));
}

// "pid (name) state ppid pgrp ...". The name may hold spaces and
// parentheses; the fields resume after its last ')'.
std::optional<ProcessEntry> parse_stat(const std::string& text) {
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= text.size()) return std::nullopt;
  const char* cursor = text.c_str() + name_end + 2;
  ProcessEntry entry{};
  entry.pid = static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
  entry.zombie = *cursor == 'Z' || *cursor == 'X';
  char* next = nullptr;
  entry.parent = static_cast<pid_t>(std::strtol(cursor + 1, &next, 10));
  if (next == cursor + 1) return std::nullopt;
  cursor = next;
  entry.group = static_cast<pid_t>(std::strtol(cursor, &next, 10));
  if (next == cursor) return std::nullopt;
  return entry;
}

bool is_pid(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> table;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return table;
  while (const dirent* entry = ::readdir(proc)) {
    if (!is_pid(entry->d_name)) continue;
    // A process that ended since the listing has no stat file any more.
    if (auto text = read_stat(entry->d_name)) {
      if (auto parsed = parse_stat(*text)) table.push_back(*parsed);
    }
  }
  ::closedir(proc);
  return table;
}

bool become_subreaper() {
  return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

}  // namespace platform::posix
