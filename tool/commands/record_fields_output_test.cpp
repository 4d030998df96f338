// What `list` and `whoami` print of a record: any field may hold line
// breaks, escape sequences or other control characters (another process
// wrote it); printed, each stays escaped, and each perch stays on its line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/process_id.h"
#include "testing/vesk_home.h"

namespace {

using namespace tool_testing;

// Whether `text` holds a control character other than the line ends that
// separate lines: C0, DEL, or C1 (U+0080 to U+009F, in UTF-8).
bool holds_control(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

std::size_t lines_in(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct FieldCase {
  const char* label;  // also the id of the perch whose record holds it
  const char* field;
  std::string value;
};

const FieldCase kFields[] = {
    {"state_line_break", "state", "live\nLIVE:evil"},
    {"state_carriage_return", "state", "live\rLIVE:evil"},
    {"state_retitles_the_terminal", "state", "\x1b]0;owned\x07live"},
    {"state_delete", "state", "li\x7fve"},
    {"state_c1_control", "state",
     "li\xc2\x9b"
     "2Jve"},
    {"started_line_break", "started", "today\nLIVE:evil"},
    {"session_c1_control", "session_id",
     "s1\xc2\x85"
     "evil"},
    {"unread_field", "note", "\nOFFLINE:evil\x1b[2J"},
};

// One home holds a perch per case (each process start counts under Wine).
// Each record names a running process (this test), so that `list` shows
// its state and `whoami` its id.
TEST(HostileFields, StayEscapedOnTheirPerchsLines) {
  const VeskHome home;
  std::set<std::string> ids;
  for (const FieldCase& c : kFields) {
    nlohmann::json hostile = {{"vesk_id", c.label},
                              {"mode", "listen"},
                              {"state", "listener"},
                              {"session_id", "s1"},
                              {"pid", platform::current_process_id()}};
    hostile[c.field] = c.value;
    home.write(home.perches() / c.label / "info.json", hostile.dump());
    ids.insert(c.label);
  }
  const std::size_t perches = ids.size();

  const struct {
    std::vector<std::string> args;
    std::size_t lines_per_perch;
  } commands[] = {{{"list", "--all"}, 1}, {{"list", "--all", "--verbose"}, 3}, {{"whoami"}, 1}};
  for (const auto& command : commands) {
    VeskRun run = home.run(command.args, {{"VESK_SESSION_ID", "s1"}});
    run.out = lf_only(run.out);
    run.err = lf_only(run.err);
    const std::string what = command.args[0] + (command.args.size() > 2 ? " --verbose" : "");
    const std::string shown = what + ": " + nlohmann::json(run.out).dump();
    EXPECT_FALSE(holds_control(run.out)) << shown;
    EXPECT_FALSE(holds_control(run.err)) << what << ": " << nlohmann::json(run.err).dump();
    // whoami leaves out the perch whose session no longer matches.
    if (command.args[0] == "whoami") {
      EXPECT_EQ(lines_in(run.out), perches - 1) << shown;
    } else {
      EXPECT_EQ(lines_in(run.out), perches * command.lines_per_perch) << shown;
    }
    // A perch's line is its id, after a tag in `list`; --verbose adds
    // indented lines.
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("  ") && command.args.size() > 2) continue;
      const std::string id = line.substr(line.rfind(':') + 1);
      EXPECT_TRUE(ids.contains(id)) << line << " in " << shown;
    }
  }
}

}  // namespace
