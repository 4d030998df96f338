// Every line the tool prints that names an id, a path, a session or a
// variable's value shows the characters that text/control_characters.h
// escapes as \xNN escapes: here a home whose name holds a right-to-left
// override and a line separator, and an id that holds them too (ids may;
// they may not hold control characters). POSIX only: a Windows path shows
// its separators as they are.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/process_id.h"
#include "testing/vesk_home.h"
#include "text/control_characters.h"

namespace {

using namespace tool_testing;

#ifndef _WIN32

// In UTF-8 each of the two takes three bytes, and the tool escapes byte by byte: this id must be
// printed as r\xE2\x80\xAEid\xE2\x80\xA8x.
const std::string kId = "r\u202eid\u2028x";

// `text` as the tool shows it, for the characters these tests use.
std::string shown(std::string text) {
  // Written out by hand rather than taken from the tool's own escaping, so that a mistake there
  // cannot also change what the tests expect.
  const std::pair<std::string, std::string> escapes[] = {
      {"\\", "\\x5C"},  // first, so that the escapes' own backslashes stay
      {"\u202e", "\\xE2\\x80\\xAE"},
      {"\u2028", "\\xE2\\x80\\xA8"},
      {"\x1b", "\\x1B"},
      {"\x07", "\\x07"},
  };
  for (const auto& [from, to] : escapes) {
    // Going on after the replacement is what ends the loop for the backslash: its escape \x5C
    // begins with a backslash, which a search from the same place would find again for ever.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
  }
  return text;
}

std::string shown_path(const fs::path& path) {
  return shown(path.string());
}

struct MessageCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  // Lays out the home (`kiv` is its KIV_HOME); returns what must be printed.
  std::string (*arrange)(const VeskHome& home, const fs::path& kiv);
  std::vector<std::string> args;
  // Added after the HOME and KIV_HOME that the test sets; the last case names KIV_HOME again and
  // expects its own value to be the one reported.
  Env env;
};

// Puts a copy of the tool beside `kiv`, under the home with the odd name, and names its directory
// in the plugin manifest there, so that the path a handoff prints needs escaping. Returns that
// path as it must be shown.
std::string install_a_copy(const VeskHome& home, const fs::path& kiv) {
  const fs::path dir = kiv.parent_path() / "inst";
  fs::create_directories(dir);
  const fs::path copy = dir / fs::path(VESK_EXE).filename();
  fs::copy_file(VESK_EXE, copy);
  home.write(kiv.parent_path() / ".claude/plugins/installed_plugins.json", manifest_for(dir));
  return shown_path(copy);
}

// The arrange functions are plain pointers, so the lambdas capture nothing and get all they need
// from their two arguments.
const MessageCase kMessages[] = {
    {"the_trampoline_marker",
     [](const VeskHome& h, const fs::path& kiv) {
       return "HANDOFF: trampoline -> " + install_a_copy(h, kiv);
     },
     {"--version"},
     {}},
    {"the_relay_marker",
     [](const VeskHome& h, const fs::path& kiv) {
       return "HANDOFF:" + shown(kId) + " target=" + install_a_copy(h, kiv);
     },
     {"poll", kId, "listen", "--once", "--pulse-interval", "0"},
     {{"KIV_TRAMPOLINE_GUARD", "1"}}},
    {"the_bubble_tag",
     [](const VeskHome& h, const fs::path& kiv) {
       // The tag names the id alone, so the copy's path is not needed here.
       install_a_copy(h, kiv);
       return "HANDOFF_BUBBLE:" + shown(kId);
     },
     {"poll", kId, "listen", "--pulse-interval", "30"},
     {{"KIV_TRAMPOLINE_GUARD", "1"}, {"VESK_HANDOFF_CHILD", "1"}}},
    {"the_duplicate_marker",
     [](const VeskHome& h, const fs::path& kiv) {
       // The test's own process is sure to be running while the tool looks at the record, so the
       // claim on the perch holds.
       const std::string pid = std::to_string(platform::current_process_id());
       h.write(kiv / "veskery" / kId / "info.json", R"({"state":"listener","pid":)" + pid + "}");
       return "DUPLICATE: perch " + shown(kId) + " is already polled by process " + pid;
     },
     {"poll", kId, "listen", "--once", "--pulse-interval", "0"},
     {{"KIV_TRAMPOLINE_GUARD", "1"}}},
    {"the_ignored_install_path",
     [](const VeskHome& h, const fs::path& kiv) {
       const fs::path manifest = kiv.parent_path() / ".claude/plugins/installed_plugins.json";
       h.write(manifest, R"({"plugins":{"kiv@nubrae":[{"installPath":"relative"}]}})");
       return "vesk: ignoring the install path in the plugin manifest " + shown_path(manifest) +
              ": it is not an absolute path";
     },
     {"list"},
     {}},
    {"an_unreadable_data_directory",
     [](const VeskHome& h, const fs::path& kiv) {
       // With a plain file at `kiv`, the path `kiv`/veskery below it cannot be opened as a
       // directory.
       h.write(kiv, "a file where the data directory belongs");
       return "list: cannot read " + shown_path(kiv / "veskery");
     },
     {"list"},
     {}},
    {"a_record_that_cannot_be_written",
     [](const VeskHome&, const fs::path& kiv) {
       // A directory stands where the record file belongs, so the record cannot be written there.
       fs::create_directories(kiv / "veskery" / kId / "info.json");
       return "poll: cannot write " + shown_path(kiv / "veskery" / kId / "info.json");
     },
     {"poll", kId, "listen", "--once", "--pulse-interval", "0"},
     {{"KIV_TRAMPOLINE_GUARD", "1"}}},
    {"a_relocation_that_fails",
     [](const VeskHome& h, const fs::path& kiv) {
       const fs::path flat = kiv / "veskery" / (kId + "-psyche");
       const fs::path nested = kiv / "veskery" / kId / "nested" / (kId + "-psyche");
       // 252 bytes fit the usual limit of 255 for one name, but with the five of .flat it comes to
       // 257. The same name lies in both directories with different contents, so the merge has to
       // deal with a clash.
       const std::string long_name(252, 'y');  // NAME.flat is too long for the file system
       h.write(flat / long_name, "flat");
       h.write(nested / long_name, "nested");
       return "live start: cannot merge " + shown_path(flat) + " into " + shown_path(nested);
     },
     {"live", "start", kId},
     {}},
    {"a_started_agent",
     [](const VeskHome&, const fs::path&) { return "started live agent " + shown(kId); },
     {"live", "start", kId},
     {}},
    {"no_agent_to_stop",
     [](const VeskHome&, const fs::path&) {
       return "live stop: no live agent '" + shown(kId) + "'";
     },
     {"live", "stop", kId},
     {}},
    {"an_invalid_id",
     [](const VeskHome&, const fs::path&) {
       // ESC and BEL are control characters, which an id may not hold, so the start is refused and
       // the message has to quote them escaped. The reason that follows the closing quote is left
       // out of the expected text.
       return "live start: invalid id '" + shown(std::string("t\x1b]0;x\x07")) + "'";
     },
     {"live", "start", "t\x1b]0;x\x07"},
     {}},
    {"a_session_of_no_perch",
     [](const VeskHome&, const fs::path&) {
       return "whoami: no online perch belongs to session " + shown(kId);
     },
     {"whoami"},
     {{"VESK_SESSION_ID", kId}}},
    {"a_relative_data_directory",
     [](const VeskHome&, const fs::path&) {
       return "KIV_HOME must be an absolute path, not '" + shown(kId) + "'";
     },
     {"list"},
     {{"KIV_HOME", kId}}},
};

class EscapedMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(EscapedMessage, ShowsNamesEscaped) {
  const MessageCase& c = GetParam();
  const VeskHome home;
  const fs::path named_home = home.path() / "h\u202eome\u2028";
  const fs::path kiv = named_home / ".kiv";
  // Only the home is made, not `kiv`: one case needs to put a file at that path.
  fs::create_directories(named_home);
  const std::string expected = c.arrange(home, kiv);
  Env env = {{"HOME", named_home.string()}, {"KIV_HOME", kiv.string()}};
  env.insert(env.end(), c.env.begin(), c.env.end());

  const VeskRun run = home.run(c.args, env, std::chrono::seconds(10));
  // Both streams are joined, so a case need not say which one carries its message.
  std::string printed = lf_only(run.out + run.err);
  EXPECT_TRUE(contains(printed, expected)) << "expected: " << expected << "\nprinted: " << printed;
  // Line breaks between messages are the only control characters the output may hold. They become
  // spaces first, or the check below would count them as unescaped.
  std::replace(printed.begin(), printed.end(), '\n', ' ');
  EXPECT_FALSE(text::holds_escaped_character(printed)) << nlohmann::json(printed).dump();
}

INSTANTIATE_TEST_SUITE_P(Messages, EscapedMessage, testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.label); });

#endif  // !_WIN32

}  // namespace
