// What `list` and `whoami` print of a record: any field may hold line
// breaks, escape sequences, other control characters, line separators or
// bidirectional formatting (another process wrote it), and an id the last
// two; printed, each stays escaped, and each perch stays on its line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/process_id.h"
#include "testing/vesk_home.h"
#include "text/control_characters.h"

namespace {

using namespace tool_testing;

// Whether `text` holds a character that printed text must show escaped
// (text/control_characters.h) other than the line ends that separate lines.
bool holds_unescaped(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text::holds_escaped_character(text);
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
    {"state_right_to_left_override", "state", "\u202eEVIL:"},
    {"state_line_separator", "state", "live\u2028LIVE:evil"},
    {"started_right_to_left_override", "started", "today\u202e"},
    {"session_line_separator", "session_id", "s1\u2028evil"},
};

// Ids may hold line separators and bidirectional formatting (not control
// characters), shown escaped.
const struct {
  const char* id;
  const char* shown;
} kIds[] = {
    {"rtl\u202eid", "rtl\\xE2\\x80\\xAEid"},
    {"line\u2028LIVE", "line\\xE2\\x80\\xA8LIVE"},
    {"\u2066isolated\u2069", "\\xE2\\x81\\xA6isolated\\xE2\\x81\\xA9"},
};

// One home holds a perch per case (each process start counts under Wine).
// Each record names a running process (this test), so that `list` shows
// its state and `whoami` its id.
TEST(HostileFields, StayEscapedOnTheirPerchsLines) {
  const VeskHome home;
  std::set<std::string> ids;  // as printed
  const auto add_perch = [&](const std::string& id, const std::string& shown,
                             const char* field = "mode", const std::string& value = "listen") {
    nlohmann::json hostile = {{"vesk_id", id},
                              {"mode", "listen"},
                              {"state", "listener"},
                              {"session_id", "s1"},
                              {"pid", platform::current_process_id()}};
    hostile[field] = value;
    // The id's bytes are UTF-8, which a path takes as such only from a
    // u8string (Windows would read them in its code page).
    const std::u8string name(reinterpret_cast<const char8_t*>(id.data()), id.size());
    home.write(home.perches() / name / "info.json", hostile.dump());
    ids.insert(shown);
  };
  for (const FieldCase& c : kFields)
    add_perch(c.label, c.label, c.field, c.value);
  for (const auto& c : kIds)
    add_perch(c.id, c.shown);
  const std::size_t perches = ids.size();
  const auto other_sessions = static_cast<std::size_t>(
      std::count_if(std::begin(kFields), std::end(kFields),
                    [](const FieldCase& c) { return std::string(c.field) == "session_id"; }));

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
    EXPECT_FALSE(holds_unescaped(run.out)) << shown;
    EXPECT_FALSE(holds_unescaped(run.err)) << what << ": " << nlohmann::json(run.err).dump();
    // whoami leaves out the perches whose session no longer matches.
    if (command.args[0] == "whoami") {
      EXPECT_EQ(lines_in(run.out), perches - other_sessions) << shown;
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
