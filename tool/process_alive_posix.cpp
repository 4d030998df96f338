#include <signal.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "process_alive.h"

namespace tool {

namespace {

// Fields 3 on of /proc/PID/stat (Linux), or empty where there is none; the
// process name, field 2, is in parentheses and may itself hold spaces and
// parentheses.
std::istringstream stat_fields(std::int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t name_end = stat.rfind(')');
  return std::istringstream(name_end == std::string::npos ? "" : stat.substr(name_end + 1));
}

}  // namespace

// A zombie has ended; only its parent has not reaped it yet.
bool process_alive(std::int64_t pid) {
  if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
  // EPERM: the process exists but belongs to someone else.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  std::string state;
  return !(stat_fields(pid) >> state) || state != "Z";
}

// Field 22 of /proc/PID/stat (Linux).
std::optional<std::uint64_t> process_start_time(std::int64_t pid) {
  if (pid <= 0 || pid != static_cast<pid_t>(pid)) return std::nullopt;
  std::istringstream fields = stat_fields(pid);
  std::string field;
  for (int number = 3; number < 22 && fields >> field; ++number) {
  }
  std::uint64_t start = 0;
  if (!(fields >> start)) return std::nullopt;
  return start;
}

}  // namespace tool
