#include <algorithm>
#include <cctype>
#include <iostream>

#include "commands/commands.h"
#include "output.h"
#include "perches/perch.h"

namespace tool {
namespace {

// The state as the perch's tag, escaped: another process wrote it, and a
// line break or an escape sequence in it would forge lines of the listing
// or reach the terminal.
std::string tag_of(const Perch& perch, bool online) {
  if (!online) return "OFFLINE";
  std::string tag = text_field(perch.record, "state", "perch");
  std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
  });
  return printable(tag);
}

// The whole record on one line: JSON's escapes for every control character
// and everything beyond ASCII.
std::string record_line(const nlohmann::json& record) {
  return record.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

// --here: the record's project_history names the current directory's repo.
bool belongs_here(const Perch& perch) {
  const auto history = perch.record.find("project_history");
  if (history == perch.record.end() || !history->is_array()) return false;
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).filename().string();
  return std::any_of(history->begin(), history->end(), [&](const nlohmann::json& entry) {
    return entry.is_string() &&
           std::filesystem::path(entry.get<std::string>()).filename().string() == here;
  });
}

}  // namespace

int run_list(const cli::commands::List& options, const Invocation& run) {
  Output& out = run.tool.out;
  std::vector<Perch> perches;
  std::string error;
  if (!run.tool.perches.scan(perches, error)) {
    std::cerr << "list: " << error << '\n';
    return 1;
  }
  int shown = 0;
  for (const Perch& perch : perches) {
    const bool online = record_online(perch.record);
    if (options.offline ? online : (!online && !options.all)) continue;
    if (options.here && !belongs_here(perch)) continue;
    ++shown;
    std::cout << tag_of(perch, online) << ':' << printable(perch.id) << '\n';
    if (options.verbose) {
      std::cout << "  " << record_line(perch.record) << "\n  pending: " << pending_count(perch.dir)
                << '\n';
    }
  }
  if (shown == 0) {
    if (options.all || options.offline) {
      std::cerr << "No perches to show.\n";
    } else {
      out.marker(Marker::no_listeners_hint, {});
    }
  }
  return out.exit_code(Exit::list, 0);
}

}  // namespace tool
