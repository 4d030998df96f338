// Argument vectors against the whole grammar: what each one parses to, or
// how it is rejected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"

namespace {

using cli::ErrorKind;

// Puts a program name in front, because try_parse_cli takes the first element as that and parses
// what follows. The tables below therefore list just the words after it, and an empty list stands
// for the tool run with no arguments.
cli::ParseResult parse(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"vesk"};
  argv.insert(argv.end(), words.begin(), words.end());
  return cli::try_parse_cli(argv);
}

// Builds the command line shown when a case fails. Each word gets its own brackets so that empty
// words and stray spaces stay visible: poll, z, --timeout and " 5" come out as vesk [poll] [z]
// [--timeout] [ 5].
std::string joined(const std::vector<std::string>& words) {
  std::string text = "vesk";
  for (const auto& word : words)
    text += " [" + word + "]";
  return text;
}

// One command line that must parse, with the debug text of the command it must produce. Comparing
// text lets a single table cover structs of many different types.
struct Accepted {
  std::vector<std::string> words;
  // The whole text of the optional command, from "Some(" to the closing bracket. It is compared
  // exactly, so field order, spacing and quoting all count.
  std::string rendering;
};

// Empty fixture that carries the parameter. The TopLevel, Live and HooksAndWrappers tables all
// feed the one test body below.
class ParsesTo : public testing::TestWithParam<Accepted> {};

// Parses the words, insists on success, then compares the rendered command with the expected text.
// A change to the debug format therefore fails here even when the parse itself is right.
TEST_P(ParsesTo, RendersAsExpected) {
  const auto& c = GetParam();
  const cli::ParseResult result = parse(c.words);
  const auto* error = std::get_if<cli::Error>(&result);
  // Must be an ASSERT: it leaves the test before std::get below, which would throw if the result
  // held an Error. The streamed text is evaluated on failure alone, when error is not null, so
  // reading error->message is valid there.
  ASSERT_EQ(error, nullptr) << joined(c.words) << "\n" << error->message;
  EXPECT_EQ(cli::debug_string(std::get<cli::Cli>(result).command), c.rendering) << joined(c.words);
}

// Wraps the fields after id in the text of a Poll command. The id is fixed as "z", so a case that
// uses this helper has to pass z as its id on the command line.
std::string poll(std::string_view fields) {
  return "Some(Poll { id: \"z\", " + std::string(fields) + " })";
}
// Wraps the text of a live subcommand in its two outer layers, the optional and the Live struct,
// so live("ListPsyches") gives Some(Live { command: ListPsyches }).
std::string live(std::string_view command) {
  return "Some(Live { command: " + std::string(command) + " })";
}
// What poll yields when just the id is given: the fields after id, in the order of the Poll entry
// in model_shape.h. Adding a field to Poll or changing a default means updating this text and the
// poll cases that spell out their fields.
const std::string kPollDefaults =
    "mode: \"listen\", setup: false, live: false, psyche: false, timeout: 500, session_id: None, "
    "pulse_interval: None, once: false";

// Covers what the top-level commands accept. Options may stand before, between or after the
// positional words, and a value may follow as the next word or after "=". "deliver" yields a Send
// and "ask" a Ring. The largest timeout is 18446744073709551615, or 2^64 - 1, and leading zeros
// are harmless, so 007 is 7. "--session-id=" gives Some("") while leaving the option out gives
// None. A lone "-" is a value, a quote inside a value is escaped in the rendering, and the two
// bytes of an accented letter are printed as they are.
INSTANTIATE_TEST_SUITE_P(
    TopLevel, ParsesTo,
    testing::Values(
        Accepted{{"whoami"}, "Some(Whoami)"},
        Accepted{{"setup", "z"}, R"(Some(Setup { id: "z", mode: "listen" }))"},
        Accepted{{"setup", "z", "wake"}, R"(Some(Setup { id: "z", mode: "wake" }))"},
        Accepted{{"poll", "z"}, poll(kPollDefaults)},
        Accepted{{"poll", "z", "--once", "--pulse-interval", "2"},
                 poll("mode: \"listen\", setup: false, live: false, psyche: false, timeout: 500, "
                      "session_id: None, pulse_interval: Some(2), once: true")},
        Accepted{{"poll", "--setup", "z", "wake", "--live", "--psyche", "--timeout=0",
                  "--session-id=abc"},
                 poll("mode: \"wake\", setup: true, live: true, psyche: true, timeout: 0, "
                      "session_id: Some(\"abc\"), pulse_interval: None, once: false")},
        Accepted{{"poll", "z", "--timeout", "18446744073709551615", "--pulse-interval", "007"},
                 poll("mode: \"listen\", setup: false, live: false, psyche: false, timeout: "
                      "18446744073709551615, session_id: None, pulse_interval: Some(7), once: "
                      "false")},
        // An option takes the next word whatever it looks like.
        Accepted{{"poll", "z", "--session-id", "--once"},
                 poll("mode: \"listen\", setup: false, live: false, psyche: false, timeout: 500, "
                      "session_id: Some(\"--once\"), pulse_interval: None, once: false")},
        Accepted{{"poll", "z", "--session-id="},
                 poll("mode: \"listen\", setup: false, live: false, psyche: false, timeout: 500, "
                      "session_id: Some(\"\"), pulse_interval: None, once: false")},
        Accepted{{"send", "bob"},
                 R"(Some(Send { target: "bob", from: None, reply_to: None, deferred: false }))"},
        Accepted{{"deliver", "bob"},
                 R"(Some(Send { target: "bob", from: None, reply_to: None, deferred: false }))"},
        Accepted{
            {"send", "bob", "al", "--reply-to", "cy", "--deferred"},
            R"(Some(Send { target: "bob", from: Some("al"), reply_to: Some("cy"), deferred: true }))"},
        Accepted{{"send", "a\"b"},
                 R"(Some(Send { target: "a\"b", from: None, reply_to: None, deferred: false }))"},
        Accepted{{"send", "-", "h\xC3\xA9"},
                 "Some(Send { target: \"-\", from: Some(\"h\xC3\xA9\"), reply_to: None, deferred: "
                 "false })"},
        Accepted{{"ring", "bob"}, R"(Some(Ring { target: "bob", from: None }))"},
        Accepted{{"ask", "bob", "al"}, R"(Some(Ring { target: "bob", from: Some("al") }))"},
        Accepted{{"list"},
                 "Some(List { all: false, offline: false, here: false, verbose: false })"},
        Accepted{{"list", "--all"},
                 "Some(List { all: true, offline: false, here: false, verbose: false })"},
        Accepted{{"list", "--offline", "--here", "--verbose"},
                 "Some(List { all: false, offline: true, here: true, verbose: true })"},
        Accepted{{"stop"}, "Some(Stop { id: None, all: false })"},
        Accepted{{"stop", "--all", "x"}, R"(Some(Stop { id: Some("x"), all: true }))"},
        Accepted{{"cleanup-session"}, "Some(CleanupSession { session_id: None })"},
        Accepted{{"cleanup-session", "s1"}, R"(Some(CleanupSession { session_id: Some("s1") }))"},
        Accepted{{"gsd-setup"}, "Some(GsdSetup)"},
        Accepted{{"reboot", "r"}, R"(Some(Reboot { id: Some("r") }))"},
        Accepted{{"signoff", "zorrel", "yes"},
                 R"(Some(Signoff { id: "zorrel", has_psyche: Some("yes") }))"},
        Accepted{{"stash", "zorrel"}, R"(Some(Stash { id: "zorrel", has_psyche: None }))"},
        Accepted{{"reply", "s", "m"}, R"(Some(Reply { sender: "s", my_id: Some("m") }))"},
        Accepted{{"session-resume"}, "Some(SessionResume)"},
        Accepted{{"plugin-session-start"}, "Some(PluginSessionStart)"}));

// The same kinds of case one level down, under "live". In "signoff -m -x a1" the option takes "-x"
// as its value although it looks like an option, which leaves a1 as the id. After the id,
// amend-signoff collects the remaining words into message once the first has been taken, so
// --second, --help and -h are kept as text and do not act as options. pulse-wait is tried at both
// ends of its range, 0 and 2^64 - 1.
INSTANTIATE_TEST_SUITE_P(
    Live, ParsesTo,
    testing::Values(
        Accepted{{"live", "start", "a1", "--period", "30", "--pulse-psyche"},
                 live(R"(Start { id: "a1", period: Some(30), pulse_psyche: true })")},
        Accepted{{"live", "start", "a1"},
                 live(R"(Start { id: "a1", period: None, pulse_psyche: false })")},
        Accepted{{"live", "stop"}, live("Stop { id: None, all: false }")},
        Accepted{{"live", "stop", "x", "--all"}, live(R"(Stop { id: Some("x"), all: true })")},
        Accepted{{"live", "list"},
                 live("List { all: false, offline: false, here: false, verbose: false }")},
        Accepted{{"live", "list", "--offline", "--here", "--verbose"},
                 live("List { all: false, offline: true, here: true, verbose: true }")},
        Accepted{{"live", "commune"}, live("Commune { self_id: None }")},
        Accepted{{"live", "pulse-wait", "0"}, live("PulseWait { seconds: 0 }")},
        Accepted{{"live", "pulse-wait", "18446744073709551615"},
                 live("PulseWait { seconds: 18446744073709551615 }")},
        Accepted{{"live", "list-psyches"}, live("ListPsyches")},
        Accepted{{"live", "psyche-download", "me"},
                 live(R"(PsycheDownload { self_id: Some("me") })")},
        Accepted{{"live", "clear-psyche"}, live("ClearPsyche { self_id: None }")},
        Accepted{{"live", "suppress-drift", "me", "proj"},
                 live(R"(SuppressDrift { self_id: "me", project: "proj" })")},
        Accepted{{"live", "revive", "a", "--period=5"},
                 live(R"(Revive { id: "a", period: Some(5), pulse_psyche: false })")},
        Accepted{{"live", "boot-spine", "sp"}, live(R"(BootSpine { id: "sp" })")},
        Accepted{{"live", "signoff", "a1", "yes", "-m", "bye"},
                 live(R"(Signoff { id: "a1", has_psyche: Some("yes"), message: Some("bye") })")},
        Accepted{{"live", "signoff", "a1"},
                 live(R"(Signoff { id: "a1", has_psyche: None, message: None })")},
        Accepted{{"live", "signoff", "-m", "-x", "a1"},
                 live(R"(Signoff { id: "a1", has_psyche: None, message: Some("-x") })")},
        Accepted{{"live", "amend-signoff", "a1"},
                 live(R"(AmendSignoff { self_id: "a1", message: [] })")},
        Accepted{
            {"live", "amend-signoff", "a1", "first", "--second", "third", "--help", "-h"},
            live(
                R"(AmendSignoff { self_id: "a1", message: ["first", "--second", "third", "--help", "-h"] })")},
        Accepted{{"live", "fork", "a", "b", "--pulse-psyche"},
                 live(R"(Fork { src: "a", new_id: "b", period: None, pulse_psyche: true })")},
        Accepted{{"live", "pick-spec"}, live("PickSpec { resolve: None }")},
        Accepted{{"live", "pick-spec", "--resolve", "name"},
                 live(R"(PickSpec { resolve: Some("name") })")}));

// For new-alarm, the position of a word decides its meaning. Before the first message word,
// --message-file is an option; after it, the same word is message text, so "hello --message-file
// body.txt" gives three message words and no file. A "--" before the message is dropped, but one
// inside it is kept. _psyche-wrapper fills in pulse_psyche as the text "0" when the last word is
// left out and takes other text such as "yes" unchanged; its gen goes up to 4294967295, or 2^32 -
// 1.
INSTANTIATE_TEST_SUITE_P(
    HooksAndWrappers, ParsesTo,
    testing::Values(
        Accepted{
            {"new-alarm", "zorrel", "5m"},
            R"(Some(NewAlarm { self_id: "zorrel", time_spec: "5m", message_file: None, message: [] }))"},
        Accepted{
            {"new-alarm", "zorrel", "5m", "hello", "world"},
            R"(Some(NewAlarm { self_id: "zorrel", time_spec: "5m", message_file: None, message: ["hello", "world"] }))"},
        Accepted{
            {"new-alarm", "zorrel", "5m", "--message-file", "body.txt"},
            R"(Some(NewAlarm { self_id: "zorrel", time_spec: "5m", message_file: Some("body.txt"), message: [] }))"},
        Accepted{
            {"new-alarm", "zorrel", "5m", "hello", "--message-file", "body.txt"},
            R"(Some(NewAlarm { self_id: "zorrel", time_spec: "5m", message_file: None, message: ["hello", "--message-file", "body.txt"] }))"},
        Accepted{
            {"new-alarm", "--message-file=b", "zorrel", "5m", "hi"},
            R"(Some(NewAlarm { self_id: "zorrel", time_spec: "5m", message_file: Some("b"), message: ["hi"] }))"},
        // "--" ends the options: every later word is a value, once.
        Accepted{
            {"new-alarm", "zorrel", "5m", "--", "--foo", "bar"},
            R"(Some(NewAlarm { self_id: "zorrel", time_spec: "5m", message_file: None, message: ["--foo", "bar"] }))"},
        Accepted{
            {"new-alarm", "zorrel", "5m", "hi", "--", "x"},
            R"(Some(NewAlarm { self_id: "zorrel", time_spec: "5m", message_file: None, message: ["hi", "--", "x"] }))"},
        Accepted{{"send", "--", "bob"},
                 R"(Some(Send { target: "bob", from: None, reply_to: None, deferred: false }))"},
        Accepted{{"send", "--", "--"},
                 R"(Some(Send { target: "--", from: None, reply_to: None, deferred: false }))"},
        Accepted{{"version-remind", "1.10.9"}, R"(Some(VersionRemind { old: "1.10.9" }))"},
        Accepted{{"hook-subagent-start"}, "Some(HookSubagentStart)"},
        Accepted{{"hook-subagent-stop"}, "Some(HookSubagentStop)"},
        Accepted{{"list-working"}, "Some(ListWorking { self_id: None })"},
        Accepted{
            {"_psyche-wrapper", "zorrel", "480", "30", "zorrel-session"},
            R"(Some(PsycheWrapper { self_id: "zorrel", period: 480, gen: 30, session_name: "zorrel-session", pulse_psyche: "0" }))"},
        Accepted{
            {"_psyche-wrapper", "zorrel", "480", "30", "zorrel-session", "1"},
            R"(Some(PsycheWrapper { self_id: "zorrel", period: 480, gen: 30, session_name: "zorrel-session", pulse_psyche: "1" }))"},
        Accepted{
            {"_psyche-wrapper", "z", "0", "4294967295", "s", "yes"},
            R"(Some(PsycheWrapper { self_id: "z", period: 0, gen: 4294967295, session_name: "s", pulse_psyche: "yes" }))"},
        Accepted{{"_spine-wrapper", "s", "t"},
                 R"(Some(SpineWrapper { spine_id: "s", touch_id: "t" }))"},
        Accepted{{"_touch-wrapper", "s", "t"},
                 R"(Some(TouchWrapper { spine_id: "s", touch_id: "t" }))"},
        Accepted{{"hook-check"}, "Some(HookCheck)"}, Accepted{{"hook-idle"}, "Some(HookIdle)"},
        Accepted{{"hook-prompt"}, "Some(HookPrompt)"},
        Accepted{{"doctor"}, "Some(Doctor { fix: false })"},
        Accepted{{"doctor", "--fix"}, "Some(Doctor { fix: true })"},
        Accepted{
            {"_echo-commune", "--forward-to-self", "u", "s", "p"},
            R"(Some(EchoCommune { force: false, forward_to_self: true, session_uuid: "u", self_id: "s", psyche_id: "p" }))"},
        Accepted{
            {"_echo-commune", "u", "s", "p", "--forward-to-self", "--force"},
            R"(Some(EchoCommune { force: true, forward_to_self: true, session_uuid: "u", self_id: "s", psyche_id: "p" }))"}));

// One command line that must fail, with the kind of error and a piece of text its message must
// contain. The full wording is left open, so messages can be rephrased as long as they still name
// the culprit.
struct Rejected {
  std::vector<std::string> words;
  // Kept apart from the text because a similar mistake can fail in different ways: "--timeout=-1"
  // is an invalid_value, while "pulse-wait -1" is an unknown_argument.
  ErrorKind kind;
  std::string names;  // what the message must show: the offending word or argument
};

// Empty fixture, separate from ParsesTo because its parameter type differs. The CommandLines and
// NotUtf8 tables both use it.
class IsRejected : public testing::TestWithParam<Rejected> {};

// Checks the kind and the message separately and with EXPECT, so one run reports each mismatch of
// a case. The kind is what code can branch on, and the message is what the user reads.
TEST_P(IsRejected, WithItsKindNamingTheCulprit) {
  const auto& c = GetParam();
  const cli::ParseResult result = parse(c.words);
  const auto* error = std::get_if<cli::Error>(&result);
  // Stops the test when the words parsed after all, since the checks below read through error. The
  // streamed std::get is evaluated in that failing case alone, when the result does hold a Cli, so
  // it does not throw.
  ASSERT_NE(error, nullptr) << joined(c.words) << " parsed as "
                            << cli::debug_string(std::get<cli::Cli>(result).command);
  EXPECT_EQ(error->kind, c.kind) << joined(c.words) << "\n" << error->message;
  // None of the tabled rejections may count as informational, and that includes help_when_empty:
  // help shown because the command was missing is still a failure.
  EXPECT_FALSE(error->is_informational());
  // A plain substring search, so the quotes in names matter: "'c'" matches the quoted word, where
  // a bare c would match almost any message. An empty names would always pass.
  EXPECT_NE(error->message.find(c.names), std::string::npos) << joined(c.words) << "\n"
                                                             << error->message;
  // The message carries its own line end, so a caller that prints it need not add one. The fuzz
  // target demands the same of the errors it meets.
  EXPECT_TRUE(error->message.ends_with("\n"));
}

// U+FFFD, the Unicode replacement character, encoded as UTF-8. It is what a message shows in place
// of a byte that is not valid text.
const std::string kReplacement = "\xEF\xBF\xBD";

// At the root, an unknown plain word is an invalid_subcommand but an unknown dashed word is an
// unknown_argument. Command names are case-sensitive, so "Send" fails. Numbers take digits alone:
// a sign, a space, a hex prefix and an empty value are refused, as is 18446744073709551616, one
// past the limit. A dashed word in a positional place is read as an option, hence the
// unknown_argument for "pulse-wait -1". Giving an option twice fails even when the two are spelled
// differently, and --all excludes --offline in either order. "-mbye" is not split into -m and a
// value.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, IsRejected,
    testing::Values(
        Rejected{{}, ErrorKind::help_when_empty, "Usage: vesk [COMMAND]"},
        Rejected{{"live"}, ErrorKind::help_when_empty, "Usage: vesk live <COMMAND>"},
        Rejected{{"bogus"}, ErrorKind::invalid_subcommand, "'bogus'"},
        Rejected{{"Send", "bob"}, ErrorKind::invalid_subcommand, "'Send'"},
        Rejected{{"live", "bogus"}, ErrorKind::invalid_subcommand, "'bogus'"},
        Rejected{{"live", "help"}, ErrorKind::invalid_subcommand, "'help'"},
        Rejected{{"-x"}, ErrorKind::unknown_argument, "'-x'"},
        // After "--" every word is a value, and the root takes none.
        Rejected{{"--", "whoami"}, ErrorKind::unknown_argument, "'whoami'"},
        Rejected{{"--"}, ErrorKind::help_when_empty, "Usage: vesk [COMMAND]"},
        Rejected{{"live", "--"}, ErrorKind::help_when_empty, "Usage: vesk live <COMMAND>"},
        Rejected{{"live", "--all"}, ErrorKind::unknown_argument, "'--all'"},
        Rejected{{"poll"}, ErrorKind::missing_required_argument, "<ID>"},
        Rejected{{"poll", "z", "--bogus"}, ErrorKind::unknown_argument, "'--bogus'"},
        Rejected{{"poll", "z", "--version"}, ErrorKind::unknown_argument, "'--version'"},
        Rejected{{"poll", "z", "-V"}, ErrorKind::unknown_argument, "'-V'"},
        Rejected{{"poll", "z", "--timeout", "abc"}, ErrorKind::invalid_value, "'abc'"},
        Rejected{{"poll", "z", "--timeout=-1"}, ErrorKind::invalid_value, "'-1'"},
        Rejected{{"poll", "z", "--timeout", "18446744073709551616"},
                 ErrorKind::invalid_value,
                 "'18446744073709551616'"},
        Rejected{{"poll", "z", "--timeout", "99999999999999999999"},
                 ErrorKind::invalid_value,
                 "--timeout <TIMEOUT>"},
        Rejected{{"poll", "z", "--timeout="}, ErrorKind::invalid_value, "''"},
        Rejected{{"poll", "z", "--timeout", "+5"}, ErrorKind::invalid_value, "'+5'"},
        Rejected{{"poll", "z", "--timeout", " 5"}, ErrorKind::invalid_value, "' 5'"},
        Rejected{{"poll", "z", "--timeout", "0x10"}, ErrorKind::invalid_value, "'0x10'"},
        Rejected{{"poll", "z", "--timeout"}, ErrorKind::missing_value, "--timeout <TIMEOUT>"},
        Rejected{{"poll", "z", "--once=yes"}, ErrorKind::unexpected_value, "'yes'"},
        Rejected{{"poll", "z", "--once", "--once"}, ErrorKind::repeated_argument, "--once"},
        Rejected{{"poll", "z", "--session-id", "a", "--session-id=b"},
                 ErrorKind::repeated_argument,
                 "--session-id <SESSION_ID>"},
        Rejected{{"list", "--offline", "--all"}, ErrorKind::argument_conflict, "--offline"},
        Rejected{{"list", "--all", "--offline"}, ErrorKind::argument_conflict, "--all"},
        Rejected{{"live", "list", "--all", "--here", "--offline"},
                 ErrorKind::argument_conflict,
                 "--offline"},
        Rejected{{"live", "list", "--offline", "--all"}, ErrorKind::argument_conflict, "--all"},
        Rejected{{"signoff"}, ErrorKind::missing_required_argument, "<ID>"},
        Rejected{{"setup", "a", "b", "c"}, ErrorKind::unknown_argument, "'c'"},
        Rejected{{"whoami", "x"}, ErrorKind::unknown_argument, "'x'"},
        Rejected{{"live", "pulse-wait"}, ErrorKind::missing_required_argument, "<SECONDS>"},
        Rejected{{"live", "pulse-wait", "-1"}, ErrorKind::unknown_argument, "'-1'"},
        Rejected{{"live", "pulse-wait", "1.5"}, ErrorKind::invalid_value, "'1.5'"},
        Rejected{
            {"live", "pulse-wait", "18446744073709551616"}, ErrorKind::invalid_value, "<SECONDS>"},
        Rejected{{"live", "start"}, ErrorKind::missing_required_argument, "<ID>"},
        Rejected{{"live", "start", "a", "--period"}, ErrorKind::missing_value, "--period <PERIOD>"},
        Rejected{
            {"live", "suppress-drift", "me"}, ErrorKind::missing_required_argument, "<PROJECT>"},
        Rejected{{"live", "fork", "a1"}, ErrorKind::missing_required_argument, "<NEW_ID>"},
        Rejected{{"live", "list-psyches", "extra"}, ErrorKind::unknown_argument, "'extra'"},
        Rejected{
            {"live", "pick-spec", "--resolve"}, ErrorKind::missing_value, "--resolve <RESOLVE>"},
        Rejected{{"live", "signoff", "a", "-m"}, ErrorKind::missing_value, "--message <MESSAGE>"},
        Rejected{{"live", "signoff", "a", "-mbye"}, ErrorKind::unknown_argument, "'-mbye'"},
        Rejected{{"live", "amend-signoff"}, ErrorKind::missing_required_argument, "<SELF_ID>"},
        Rejected{{"new-alarm", "zorrel"}, ErrorKind::missing_required_argument, "<TIME_SPEC>"},
        Rejected{{"new-alarm", "z", "5m", "--message-file"},
                 ErrorKind::missing_value,
                 "--message-file <MESSAGE_FILE>"},
        Rejected{{"new-alarm", "z", "5m", "--loud", "x"}, ErrorKind::unknown_argument, "'--loud'"},
        Rejected{{"_psyche-wrapper", "zorrel", "480", "30"},
                 ErrorKind::missing_required_argument,
                 "<SESSION_NAME>"},
        Rejected{{"_psyche-wrapper", "zorrel", "480", "4294967296", "s"},
                 ErrorKind::invalid_value,
                 "'4294967296'"},
        Rejected{{"_psyche-wrapper", "zorrel", "480", "30", "s", "1", "extra"},
                 ErrorKind::unknown_argument,
                 "'extra'"},
        Rejected{{"_spine-wrapper", "s"}, ErrorKind::missing_required_argument, "<TOUCH_ID>"},
        Rejected{{"version-remind"}, ErrorKind::missing_required_argument, "<OLD>"},
        Rejected{{"_echo-commune", "u", "s"}, ErrorKind::missing_required_argument, "<PSYCHE_ID>"},
        Rejected{{"doctor", "--fix=yes"}, ErrorKind::unexpected_value, "'yes'"}));

// Bad UTF-8 is an invalid_utf8 error where text is expected, but other checks answer first
// elsewhere: "5\xFF" is an invalid_value for a number and "\xFF" an invalid_subcommand. "\xC3" is
// a lead byte with nothing after it. The message either shows the word with its bad byte replaced
// or names the argument, as with [MESSAGE]... for a list.
INSTANTIATE_TEST_SUITE_P(
    NotUtf8, IsRejected,
    testing::Values(
        Rejected{{"send", "a\xFF"}, ErrorKind::invalid_utf8, "'a" + kReplacement + "'"},
        Rejected{{"send", "\xC3"}, ErrorKind::invalid_utf8, "<TARGET>"},
        Rejected{{"send", "\xC0\xAF"}, ErrorKind::invalid_utf8, "<TARGET>"},          // overlong
        Rejected{{"send", "\xED\xA0\x80"}, ErrorKind::invalid_utf8, "<TARGET>"},      // surrogate
        Rejected{{"send", "\xF4\x90\x80\x80"}, ErrorKind::invalid_utf8, "<TARGET>"},  // > U+10FFFF
        Rejected{{"new-alarm", "z", "5m", "ok", "\xFE"}, ErrorKind::invalid_utf8, "[MESSAGE]..."},
        Rejected{{"new-alarm", "z", "5m", "--message-file", "\xFF"},
                 ErrorKind::invalid_utf8,
                 "--message-file <MESSAGE_FILE>"},
        Rejected{{"poll", "z", "--timeout", "5\xFF"},
                 ErrorKind::invalid_value,
                 "'5" + kReplacement + "'"},
        Rejected{{"\xFF"}, ErrorKind::invalid_subcommand, "'" + kReplacement + "'"}));

// An argv with no elements at all, which the tables cannot express because parse() adds a program
// name. The parser must cope without reading a first element and ends as if no command had been
// given.
TEST(TryParseCli, WithoutEvenAProgramNameShowsTheRootHelpAsAFailure) {
  const cli::ParseResult result = cli::try_parse_cli(std::vector<std::string>{});
  const auto* error = std::get_if<cli::Error>(&result);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind, ErrorKind::help_when_empty);
}

// The program name here is itself a command name. Were it parsed, the second "poll" would become
// the id and z the mode; skipping it gives id "z" with the defaults, which is the text expected.
TEST(TryParseCli, DoesNotReadTheProgramName) {
  const cli::ParseResult result = cli::try_parse_cli(std::vector<std::string>{"poll", "poll", "z"});
  ASSERT_TRUE(std::holds_alternative<cli::Cli>(result));
  EXPECT_EQ(cli::debug_string(std::get<cli::Cli>(result).command), poll(kPollDefaults));
}

// Runs one command line through both forms of try_parse_cli, strings and string views, and expects
// equal results.
TEST(TryParseCli, SpanAndVectorFormsAgree) {
  // Twenty words, so that argv ends up with 24 elements after the program name, the command, its
  // two required values and the message.
  const std::vector<std::string> words(20, "x");
  std::vector<std::string> argv{"vesk", "new-alarm", "a", "b"};
  argv.insert(argv.end(), words.begin(), words.end());  // longer than the inline views
  // The views point into the strings of argv, so argv must stay alive and unchanged until the
  // second parse is done.
  const std::vector<std::string_view> views(argv.begin(), argv.end());
  const cli::ParseResult from_strings = cli::try_parse_cli(argv);
  const cli::ParseResult from_views = cli::try_parse_cli(views);
  // Both results are checked before std::get, which would throw on an Error.
  ASSERT_TRUE(std::holds_alternative<cli::Cli>(from_strings));
  ASSERT_TRUE(std::holds_alternative<cli::Cli>(from_views));
  // Compares the two parsed values themselves, not their rendered text.
  EXPECT_EQ(std::get<cli::Cli>(from_strings), std::get<cli::Cli>(from_views));
  // Equality alone would also hold if both forms lost the same words, so the message is compared
  // with the input too: all twenty must arrive.
  EXPECT_EQ(std::get<cli::commands::NewAlarm>(*std::get<cli::Cli>(from_views).command).message,
            words);
}

}  // namespace
