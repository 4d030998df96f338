// Help and version outcomes, and what the help listings show.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/grammar.h"
#include "cli/version.h"

namespace {

using cli::ErrorKind;

// Runs the parser on the given words, with the program name put in front, and expects it to stop
// with an Error. Help and version texts arrive this way too, told apart from real failures by kind
// and is_informational.
cli::Error outcome(std::vector<std::string> words) {
  words.insert(words.begin(), "vesk");
  cli::ParseResult result = cli::try_parse_cli(words);
  if (auto* error = std::get_if<cli::Error>(&result)) return std::move(*error);
  // A non-fatal failure is used because ASSERT macros only work in functions returning void. The
  // default Error then lets the calling test run on.
  ADD_FAILURE() << "parsed: " << cli::debug_string(std::get<cli::Cli>(result).command);
  return {};
}

// Checks the kind on every call, so tests that only compare texts also prove that the words were
// answered as a help request.
std::string help_of(std::vector<std::string> words) {
  cli::Error error = outcome(std::move(words));
  EXPECT_EQ(error.kind, ErrorKind::display_help);
  EXPECT_TRUE(error.is_informational());
  return error.message;
}

using Row = std::pair<std::string, std::string>;  // left column, right column

// The rows of one section ("Commands", "Arguments", "Options") of a help text.
std::vector<Row> section(const std::string& help, const std::string& heading) {
  std::vector<Row> rows;
  std::istringstream lines(help);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    // The whole line must equal the heading, so the word "Commands" inside a description does not
    // open a section.
    if (line == heading + ":") {
      inside = true;
    } else if (inside && line.empty()) {
      // Sections are separated by a blank line, so the first one after the heading ends the rows.
      break;
    } else if (inside) {
      EXPECT_TRUE(line.starts_with("  ")) << line;
      // The search for the gap starts at the first visible character after the two-blank indent.
      // Otherwise the four blanks standing in for a missing short name, as before --once, would be
      // taken for the gap between columns.
      const auto gap = line.find("  ", line.find_first_not_of(' ', 2));
      // The left column may itself hold single blanks ("-h, --help").
      const auto right = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
      // The left column starts at offset 2 and keeps any padding: in "  -h, --help  Print help"
      // the gap is at 12, so 12 - 2 = 10 characters give "-h, --help". Without a gap, npos takes
      // the rest of the line and the right column is empty.
      rows.emplace_back(line.substr(2, gap == std::string::npos ? gap : gap - 2),
                        right == std::string::npos ? "" : line.substr(right));
    }
  }
  return rows;
}

std::vector<std::string> lefts(const std::vector<Row>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows)
    names.push_back(row.first);
  return names;
}

TEST(RootHelp, ListsTheVisibleSubcommandsWithTheirAboutTextsAndNothingHidden) {
  const std::string help = help_of({"--help"});
  // Also pins that the root's usage has no [OPTIONS], as it has no options of its own.
  EXPECT_TRUE(help.starts_with("Ruvaziv vesk messaging for Claude Code\n\nUsage: vesk [COMMAND]\n"))
      << help;
  const std::vector<Row> commands = section(help, "Commands");
  EXPECT_EQ(lefts(commands),
            (std::vector<std::string>{"setup", "poll", "send", "ring", "list", "whoami", "stop",
                                      "cleanup-session", "gsd-setup", "reboot", "session-resume",
                                      "plugin-session-start", "live", "new-alarm", "list-working",
                                      "doctor", "help"}));
  // Compares whole rows with the grammar, so an about text that was cut or changed on its way to
  // the listing fails here.
  for (const cli::CommandDef& sub : cli::build_cli_command().subcommands) {
    if (sub.hidden) continue;
    EXPECT_NE(std::find(commands.begin(), commands.end(), Row(sub.name, sub.about)), commands.end())
        << sub.name;
  }
  // The help row has no record among the root's subcommands, so the loop above does not reach it.
  EXPECT_EQ(commands.back().second, "Print this message or the help of the given subcommand(s)");
  EXPECT_EQ(help.find("deliver"), std::string::npos);
  // The two leading blanks are the indent of a row; they keep the letters "ask" inside another
  // word from matching.
  EXPECT_EQ(help.find("  ask"), std::string::npos);
  EXPECT_EQ(help.find("wrapper"), std::string::npos);
  // The hidden signoff has an about text that begins with this word, so finding it would mean a
  // hidden row was listed.
  EXPECT_EQ(help.find("Deprecated"), std::string::npos);
  EXPECT_EQ(section(help, "Options"),
            (std::vector<Row>{{"-h, --help", "Print help"}, {"-V, --version", "Print version"}}));
}

TEST(RootHelp, EveryWayOfAskingGivesTheSameText) {
  const std::string help = help_of({"--help"});
  EXPECT_EQ(help_of({"-h"}), help);
  EXPECT_EQ(help_of({"help"}), help);
  // The flag stands before the subcommand and therefore asks for the root's help; whoami does not
  // change the answer.
  EXPECT_EQ(help_of({"-h", "whoami"}), help);
}

// Text and outcome are separate matters: the message equals that of --help, but the kind is
// help_when_empty and it does not count as informational.
TEST(RootHelp, WhenNothingFollowsItIsShownAsAFailure) {
  const cli::Error empty = outcome({});
  EXPECT_EQ(empty.kind, ErrorKind::help_when_empty);
  EXPECT_FALSE(empty.is_informational());
  EXPECT_EQ(empty.message, help_of({"--help"}));
}

TEST(Version, OnlyTheRootAnswersIt) {
  for (const char* flag : {"--version", "-V"}) {
    const cli::Error version = outcome({flag});
    EXPECT_EQ(version.kind, ErrorKind::display_version);
    EXPECT_TRUE(version.is_informational());
    EXPECT_EQ(version.message, "vesk " + std::string(cli::kVersion) + "\n");
  }
  // Below the root the flag is an ordinary unknown argument, and it is reported as such rather
  // than as live standing alone.
  EXPECT_EQ(outcome({"live", "--version"}).kind, ErrorKind::unknown_argument);
  // The version row would come after the help row, so seeing help last shows that it is absent.
  // The missing <ID> does not get in the way of --help.
  EXPECT_EQ(section(help_of({"poll", "--help"}), "Options").back(),
            Row("-h, --help", "Print help"));
}

TEST(LiveHelp, ListsTheFifteenInOrderAndIsShownWhenLiveStandsAlone) {
  const std::string help = help_of({"live", "--help"});
  EXPECT_TRUE(help.starts_with("Live agent subcommands\n\nUsage: vesk live <COMMAND>\n")) << help;
  const std::vector<Row> commands = section(help, "Commands");
  EXPECT_EQ(lefts(commands), (std::vector<std::string>{
                                 "start", "stop", "list", "commune", "pulse-wait", "list-psyches",
                                 "psyche-download", "clear-psyche", "suppress-drift", "revive",
                                 "boot-spine", "signoff", "amend-signoff", "fork", "pick-spec"}));
  // Index 8 is the ninth row, suppress-drift. Its long text must stay on one line with its quotes
  // unchanged, as the renderer does not wrap.
  EXPECT_EQ(commands[8].second,
            "Write a per-(self_id, project) drift suppression marker so future psyche-download "
            "invocations skip the same-project drift directive (D-09 \"Don't ask again\" option)");
  EXPECT_EQ(help_of({"-h", "live"}), help_of({"--help"}));  // -h answers before the subcommand
  EXPECT_EQ(help_of({"help", "live"}), help);

  // Standing alone, live gives its own help and not the root's, again with the kind for an empty
  // command.
  const cli::Error alone = outcome({"live"});
  EXPECT_EQ(alone.kind, ErrorKind::help_when_empty);
  EXPECT_EQ(alone.message, help);
}

TEST(SubcommandHelp, ShowsUsageArgumentsAndOptionsWithDefaults) {
  // The word z fills <ID>, and --help is still answered after a positional has been read.
  const std::string help = help_of({"poll", "z", "--help"});
  EXPECT_TRUE(
      help.starts_with("Poll for incoming messages\n\nUsage: vesk poll [OPTIONS] <ID> [MODE]\n"))
      << help;
  // Neither argument has a help text, so the first row has an empty right column and the second
  // shows just its default.
  EXPECT_EQ(section(help, "Arguments"),
            (std::vector<Row>{{"<ID>", ""}, {"[MODE]", "[default: listen]"}}));
  const std::vector<Row> options = section(help, "Options");
  // The four leading blanks belong to the expected text, since section removes only the two-blank
  // indent.
  EXPECT_EQ(lefts(options),
            (std::vector<std::string>{"    --setup", "    --live", "    --psyche",
                                      "    --timeout <TIMEOUT>", "    --session-id <SESSION_ID>",
                                      "    --pulse-interval <PULSE_INTERVAL>", "    --once",
                                      "-h, --help"}));
  // The default shows up twice on purpose: once in the help text as written, once in the note the
  // renderer adds for any argument with a default.
  EXPECT_EQ(options[3].second, "TCP accept timeout in milliseconds (default: 500) [default: 500]");
  // poll has no subcommands, so the heading is missing and section returns no rows.
  EXPECT_EQ(section(help, "Commands"), std::vector<Row>{});
}

TEST(SubcommandHelp, ShowsShortNamesTrailingListsAndVerbatimTexts) {
  // The short name fills the place of the four blanks, so this row has no leading padding.
  EXPECT_EQ(section(help_of({"live", "signoff", "-h"}), "Options")[0],
            Row("-m, --message <MESSAGE>", "Optional final commune message bundled with signoff"));
  const std::string alarm = help_of({"new-alarm", "--help"});
  // The newline in the searched text makes sure that [MESSAGE]... is the last item of the usage
  // line.
  EXPECT_NE(alarm.find("Usage: vesk new-alarm [OPTIONS] <SELF_ID> <TIME_SPEC> [MESSAGE]...\n"),
            std::string::npos)
      << alarm;
  const std::string fork = help_of({"help", "live", "fork"});
  EXPECT_EQ(fork, help_of({"live", "fork", "--help"}));
  EXPECT_EQ(section(fork, "Arguments"),
            (std::vector<Row>{
                {"<SRC>",
                 "Source agent ID \u2014 must have an existing context file in psyches/tracked/"},
                {"<NEW_ID>", "New agent ID \u2014 must not already have an veskery perch"}}));
  // A hidden command still answers --help; only the listing leaves it out. The last positional
  // also shows backquotes and inner quotes kept as they are, followed by its default.
  const std::string wrapper = help_of({"_psyche-wrapper", "--help"});
  EXPECT_EQ(
      section(wrapper, "Arguments").back(),
      Row("[PULSE_PSYCHE]",
          "260523-648: pulse-psyche gate passed as positional `\"1\"`/`\"0\"`. Parsed via `arg "
          "== \"1\"` inside the dispatch arm. Trailing slot per argv ordering `[wrapper, id, "
          "period, gen, session_name, pulse_psyche]` [default: 0]"));
}

TEST(HelpSubcommand, FollowsAliasesAndHiddenNamesButRejectsUnknownOnes) {
  // The texts must agree to the last character, usage line included, so help for an alias shows
  // nothing of the alias's own.
  EXPECT_EQ(help_of({"help", "deliver"}), help_of({"send", "--help"}));
  EXPECT_TRUE(help_of({"help", "signoff"}).starts_with("Deprecated: use `live signoff` instead\n"));
  EXPECT_TRUE(help_of({"help", "help"})
                  .starts_with("Print this message or the help of the given "
                               "subcommand(s)\n\nUsage: vesk help [COMMAND]...\n"));
  // The name is looked up below live, not at the root, and the failing word is quoted in the
  // message.
  const cli::Error unknown = outcome({"help", "live", "nope"});
  EXPECT_EQ(unknown.kind, ErrorKind::invalid_subcommand);
  EXPECT_NE(unknown.message.find("'nope'"), std::string::npos) << unknown.message;
}

}  // namespace
