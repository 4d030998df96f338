// The conversion of hand-made parse results, the only way its errors arise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/detail/convert.h"

namespace {

using cli::ErrorKind;
using cli::detail::ArgMatch;
using cli::detail::Matches;
using cli::detail::Value;

// The Value is built from a std::string, so that alternative holds the text; a path argument is
// recorded this way too, since the conversion reads paths from std::string.
ArgMatch text(std::string id, std::string value) {
  return {std::move(id), {Value(std::move(value))}};
}
// The exact width selects the alternative: std::get_if finds a value only under the type it was
// stored with, so a u32 recorded for a u64 field would count as absent.
ArgMatch u64(std::string id, std::uint64_t value) {
  return {std::move(id), {Value(value)}};
}
ArgMatch u32(std::string id, std::uint32_t value) {
  return {std::move(id), {Value(value)}};
}
// A flag needs a recorded value even when it is false, because the conversion treats a plain bool
// field like any other required value.
ArgMatch flag(std::string id, bool value) {
  return {std::move(id), {Value(value)}};
}

// A result whose chosen subcommand is `name` with `args`, and below it `child`.
Matches choosing(std::string name, std::vector<ArgMatch> args,
                 std::vector<cli::detail::SubcommandMatch> child = {}) {
  Matches matches;
  // The root gets no arguments of its own, only the one subcommand that the conversion takes from
  // the front of this list.
  matches.subcommand.push_back({std::move(name), Matches{std::move(args), std::move(child)}});
  return matches;
}

// The inner call builds a whole root for `name`, and only its subcommand list is kept as the child
// of `live`, which gives the nesting root, `live`, `name`.
Matches choosing_live(std::string name, std::vector<ArgMatch> args) {
  return choosing("live", {}, choosing(std::move(name), std::move(args)).subcommand);
}

struct Failing {
  const char* what;
  Matches matches;
  ErrorKind kind;
  std::string message;
};

class ConversionFails : public testing::TestWithParam<Failing> {};

TEST_P(ConversionFails, WithTheExactKindAndMessage) {
  const auto& c = GetParam();
  // The parameter is const and the conversion consumes its argument, so each case hands over a
  // copy.
  const auto result = cli::detail::commands_from_matches(c.matches);
  const auto* error = std::get_if<cli::Error>(&result);
  // The streamed text is evaluated only when the assertion fails, and then the result holds
  // Commands, so std::get cannot throw.
  ASSERT_NE(error, nullptr) << c.what << ": " << cli::debug_string(std::get<cli::Commands>(result));
  EXPECT_EQ(error->kind, c.kind) << c.what;
  EXPECT_EQ(error->message, c.message) << c.what;
}

// Everything the wrapper needs except session_name. The fields before it are read successfully, so
// the failure shows that reading goes on past the first field.
const std::vector<ArgMatch> kWrapperWithoutSessionName = {
    text("self_id", "zorrel"), u64("period", 480), u32("gen", 30), text("pulse_psyche", "0")};

// Rows cover a missing or unmatched subcommand and fields without a usable value. Names are
// compared with the grammar's own names at the level being converted, so the alias `deliver`
// fails, and so does `whoami` below `live`. Fields are read in order up to the first failure: with
// only self_id and pulse_psyche recorded, period is reported although gen and session_name are
// missing too. Optional fields cannot fail, so `start` with just an id passes over period and
// stops at pulse_psyche. The conversion applies no defaults, hence `setup` without mode fails.
INSTANTIATE_TEST_SUITE_P(
    HandMade, ConversionFails,
    testing::Values(
        Failing{"no subcommand", Matches{}, ErrorKind::missing_subcommand,
                "a subcommand is required but one was not provided"},
        Failing{"unknown name", choosing("bogus", {}), ErrorKind::invalid_subcommand,
                "the subcommand 'bogus' wasn't recognized"},
        Failing{"an alias is not a name", choosing("deliver", {text("target", "bob")}),
                ErrorKind::invalid_subcommand, "the subcommand 'deliver' wasn't recognized"},
        Failing{"missing text", choosing("_psyche-wrapper", kWrapperWithoutSessionName),
                ErrorKind::missing_required_argument,
                "the following required argument was not provided: session_name"},
        Failing{"first missing field in declaration order",
                choosing("_psyche-wrapper", {text("self_id", "z"), text("pulse_psyche", "0")}),
                ErrorKind::missing_required_argument,
                "the following required argument was not provided: period"},
        Failing{
            "number recorded as text",
            choosing("_psyche-wrapper", {text("self_id", "z"), text("period", "480"), u32("gen", 1),
                                         text("session_name", "s"), text("pulse_psyche", "0")}),
            ErrorKind::missing_required_argument,
            "the following required argument was not provided: period"},
        Failing{"unrecorded flag",
                choosing("list", {flag("all", false), flag("offline", false), flag("here", false)}),
                ErrorKind::missing_required_argument,
                "the following required argument was not provided: verbose"},
        Failing{"defaulted text without its default", choosing("setup", {text("id", "z")}),
                ErrorKind::missing_required_argument,
                "the following required argument was not provided: mode"},
        Failing{"live without subcommand", choosing("live", {}), ErrorKind::missing_subcommand,
                "a subcommand is required but one was not provided"},
        Failing{"unknown live name", choosing_live("bogus", {}), ErrorKind::invalid_subcommand,
                "the subcommand 'bogus' wasn't recognized"},
        Failing{"top-level name under live", choosing_live("whoami", {}),
                ErrorKind::invalid_subcommand, "the subcommand 'whoami' wasn't recognized"},
        Failing{"live missing number", choosing_live("pulse-wait", {}),
                ErrorKind::missing_required_argument,
                "the following required argument was not provided: seconds"},
        Failing{"live missing second text",
                choosing_live("fork", {text("src", "a"), flag("pulse_psyche", false)}),
                ErrorKind::missing_required_argument,
                "the following required argument was not provided: new_id"},
        Failing{"live unrecorded flag", choosing_live("start", {text("id", "a")}),
                ErrorKind::missing_required_argument,
                "the following required argument was not provided: pulse_psyche"}));

TEST(Conversion, LeavesAbsentOptionalsEmptyAndReadsEveryType) {
  const auto result = cli::detail::commands_from_matches(choosing(
      "new-alarm", {text("self_id", "z"), text("time_spec", "5m"), text("message_file", "b.txt"),
                    ArgMatch{"message", {Value(std::string("one")), Value(std::string("two"))}}}));
  // std::get below would throw on an Error, so the alternative is asserted first.
  ASSERT_TRUE(std::holds_alternative<cli::Commands>(result));
  // Both values of message must arrive in recorded order, and message_file becomes a path from its
  // text.
  EXPECT_EQ(std::get<cli::Commands>(result),
            cli::Commands(cli::commands::NewAlarm{
                "z", "5m", std::filesystem::path("b.txt"), {"one", "two"}}));

  // The two optional fields of Send are not recorded at all and must come out as nullopt, not as
  // an error.
  const auto bare = cli::detail::commands_from_matches(
      choosing("send", {text("target", "bob"), flag("deferred", true)}));
  ASSERT_TRUE(std::holds_alternative<cli::Commands>(bare));
  EXPECT_EQ(std::get<cli::Commands>(bare),
            cli::Commands(cli::commands::Send{"bob", std::nullopt, std::nullopt, true}));
}

TEST(Conversion, LiveConvertsOnItsOwnAndInsideLive) {
  const std::vector<ArgMatch> args = {text("id", "a1"), u64("period", 30),
                                      flag("pulse_psyche", true)};
  const cli::LiveCommands expected = cli::live::Start{"a1", 30, true};

  const auto alone = cli::detail::live_commands_from_matches(choosing("start", args));
  ASSERT_TRUE(std::holds_alternative<cli::LiveCommands>(alone));
  EXPECT_EQ(std::get<cli::LiveCommands>(alone), expected);

  // The nested route reaches the same live conversion through the command field of Live, so both
  // routes must give equal values.
  const auto nested = cli::detail::commands_from_matches(choosing_live("start", args));
  ASSERT_TRUE(std::holds_alternative<cli::Commands>(nested));
  EXPECT_EQ(std::get<cli::Commands>(nested), cli::Commands(cli::commands::Live{expected}));

  // Without a chosen subcommand the live level fails with the same message as the root.
  const auto missing = cli::detail::live_commands_from_matches(Matches{});
  ASSERT_TRUE(std::holds_alternative<cli::Error>(missing));
  EXPECT_EQ(std::get<cli::Error>(missing).message,
            "a subcommand is required but one was not provided");
}

}  // namespace
