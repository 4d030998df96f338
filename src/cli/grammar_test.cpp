// The grammar table against the typed model and the naming rules: a field
// missing, extra or of another type shows up here rather than as a value
// silently missing at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/detail/live_subcommands.h"
#include "cli/grammar.h"
#include "cli/model.h"
#include "cli/version.h"

namespace {

using cli::ArgDef;
using cli::ArgForm;
using cli::CommandDef;
using cli::ValueType;

// Only a type that is itself a std::optional matches the specialisation below; every other type
// falls back to false.
template <class T>
constexpr bool kIsOptional = false;
template <class T>
constexpr bool kIsOptional<std::optional<T>> = true;

// Declared without a body, so that an argument that is not a pointer to member fails to compile
// instead of yielding a wrong kind.
template <class Member>
struct MemberType;
// Splits a pointer to member and keeps the field's type: &Poll::timeout has the type std::uint64_t
// Poll::*, so type is std::uint64_t.
template <class T, class Struct>
struct MemberType<T Struct::*> {
  using type = T;
};

// What a field of the model holds, in the grammar's words.
template <class T>
std::string kind_of() {
  // The optional is unwrapped and the inner type named by recursion, so
  // std::optional<std::uint64_t> gives "optional u64", the same words that the ArgDef overload
  // builds.
  if constexpr (kIsOptional<T>) {
    return "optional " + kind_of<typename T::value_type>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "text";
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return "u64";
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return "u32";
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return "path";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "flag";
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return "text list";
  } else if constexpr (std::is_same_v<T, cli::LiveCommands>) {
    return "subcommand";
  } else {
    // A field type not listed above still compiles. As the ArgDef overload never yields "unknown",
    // the comparison in expect_model_of then fails and shows which position is affected.
    return "unknown";
  }
}

// What the model must hold for `arg`: an argument that may be absent is
// optional, unless it is a flag or a list, which are always recorded.
std::string kind_of(const ArgDef& arg) {
  // Indexed by the numeric value of arg.type, so the names must stand in the order of the
  // ValueType enumerators, and a new enumerator needs its name here too.
  static constexpr const char* kNames[] = {"text", "u64", "u32", "path", "flag", "text list"};
  std::string kind = kNames[static_cast<std::size_t>(arg.type)];
  // A default counts as soon as one is set, whatever its text. For live start, period is an option
  // with neither default nor required, giving "optional u64", while pulse_psyche is boolean and
  // stays "flag".
  const bool always = arg.required || arg.default_value || arg.type == ValueType::boolean ||
                      arg.type == ValueType::text_list;
  return always ? kind : "optional " + kind;
}

// Works on the types in Struct::fields alone, so no object is needed. An empty tuple gives an
// empty list, which is what a command without arguments expects.
template <class Struct>
std::vector<std::string> field_kinds() {
  return std::apply(
      [](auto... member) {
        // Elements of a braced list are evaluated left to right, so the kinds come out in the
        // order of the tuple.
        return std::vector<std::string>{kind_of<typename MemberType<decltype(member)>::type>()...};
      },
      Struct::fields);
}

// The conversion fills fields in the order of `fields` and tests build
// structs in declaration order: the two must agree.
template <class Struct>
bool listed_in_declaration_order() {
  // An object is needed only to take addresses from: members declared later lie at higher
  // addresses, so address order stands for declaration order.
  const Struct value{};
  std::vector<const void*> at;
  std::apply([&](auto... member) { (at.push_back(&(value.*member)), ...); }, Struct::fields);
  // Looks for a neighbour pair whose first address is not lower than the second. Finding none
  // means strictly rising addresses, so a swapped pair fails and so does a field listed twice.
  // Structs with no field or one field pass.
  return std::adjacent_find(at.begin(), at.end(), std::greater_equal<const void*>()) == at.end();
}

// Compares one grammar record with one struct, position by position. Names are not compared here,
// only kinds and order, because C++ offers no field names to compare.
template <class Struct>
void expect_model_of(const CommandDef& command) {
  // Adds the variant's name to each failure below; without it the message would show two lists of
  // kinds and not say which command they belong to.
  SCOPED_TRACE(std::string(command.variant));
  std::vector<std::string> expected;
  for (const ArgDef& arg : command.args)
    expected.push_back(kind_of(arg));
  // Nested subcommands take one more field after the arguments. Live has no arguments, so its
  // expected list is just "subcommand".
  if (!command.subcommands.empty()) expected.emplace_back("subcommand");
  EXPECT_EQ(field_kinds<Struct>(), expected);
  EXPECT_TRUE(listed_in_declaration_order<Struct>());
}

// Alternative I of Variant is the model of commands[I].
template <class Variant>
void expect_models_of(std::span<const CommandDef> commands) {
  // ASSERT leaves this function on a mismatch, which keeps commands[I] below from indexing past
  // the end of a shorter span.
  ASSERT_EQ(commands.size(), std::variant_size_v<Variant>);
  // The index sequence turns each alternative's position into a compile-time I, needed because the
  // struct is a template argument: I = 0 pairs commands::Setup with the record of setup.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (expect_model_of<std::variant_alternative_t<I, Variant>>(commands[I]), ...);
  }
  (std::make_index_sequence<std::variant_size_v<Variant>>());
}

// Keeps the order of the records. With hidden_only set, the result is the hidden part of the same
// sequence.
std::vector<std::string> names(std::span<const CommandDef> commands, bool hidden_only = false) {
  std::vector<std::string> list;
  for (const CommandDef& command : commands) {
    if (!hidden_only || command.hidden) list.emplace_back(command.name);
  }
  return list;
}

// Initialised before live_command, which searches it; within one file this follows the order of
// definition, so the two lines must not be swapped.
const CommandDef& root = cli::build_cli_command();
const CommandDef& live_command = *cli::find_subcommand(root, "live");

// This order is a contract: the help listing follows it, and the alternatives of cli::Commands are
// matched to it by position.
TEST(Grammar, TopLevelSubcommandsInOrderWithTheirSettings) {
  EXPECT_EQ(names(root.subcommands), (std::vector<std::string>{"setup",
                                                               "poll",
                                                               "send",
                                                               "ring",
                                                               "list",
                                                               "whoami",
                                                               "stop",
                                                               "cleanup-session",
                                                               "gsd-setup",
                                                               "reboot",
                                                               "signoff",
                                                               "stash",
                                                               "reply",
                                                               "session-resume",
                                                               "plugin-session-start",
                                                               "live",
                                                               "new-alarm",
                                                               "version-remind",
                                                               "hook-subagent-start",
                                                               "hook-subagent-stop",
                                                               "list-working",
                                                               "_psyche-wrapper",
                                                               "_spine-wrapper",
                                                               "_touch-wrapper",
                                                               "hook-check",
                                                               "hook-idle",
                                                               "hook-prompt",
                                                               "doctor",
                                                               "_echo-commune"}));
  EXPECT_EQ(names(root.subcommands, true),
            (std::vector<std::string>{"signoff", "stash", "reply", "version-remind",
                                      "hook-subagent-start", "hook-subagent-stop",
                                      "_psyche-wrapper", "_spine-wrapper", "_touch-wrapper",
                                      "hook-check", "hook-idle", "hook-prompt", "_echo-commune"}));
  // Pointers are compared, so an alias has to lead to the very record of the main name, not to an
  // equal copy.
  EXPECT_EQ(cli::find_subcommand(root, "deliver"), cli::find_subcommand(root, "send"));
  EXPECT_EQ(cli::find_subcommand(root, "ask"), cli::find_subcommand(root, "ring"));
  // Summing over all top-level commands shows that the two aliases looked up above are the only
  // ones.
  std::size_t aliases = 0;
  for (const CommandDef& command : root.subcommands)
    aliases += command.aliases.size();
  EXPECT_EQ(aliases, 2u);
  // Both settings belong together for live: usage shows <COMMAND> as mandatory, and leaving it out
  // answers with the help text. The root shows help too, but marks its command as optional.
  EXPECT_TRUE(live_command.subcommand_required && live_command.help_when_empty);
  EXPECT_TRUE(root.help_when_empty && root.help_subcommand && !root.subcommand_required);
  // The configured project version, filled in by CMake.
  EXPECT_EQ(root.version, cli::kVersion);
  // regex_match has to cover the whole string, so "1.2" and "1.2.3-rc1" both fail, while "1.2.3"
  // passes.
  EXPECT_TRUE(std::regex_match(std::string(cli::kVersion), std::regex(R"(\d+\.\d+\.\d+)")))
      << cli::kVersion;
}

TEST(Grammar, LiveSubcommandsInOrderNoneHiddenOrAliased) {
  EXPECT_EQ(
      names(live_command.subcommands),
      (std::vector<std::string>{"start", "stop", "list", "commune", "pulse-wait", "list-psyches",
                                "psyche-download", "clear-psyche", "suppress-drift", "revive",
                                "boot-spine", "signoff", "amend-signoff", "fork", "pick-spec"}));
  for (const CommandDef& command : live_command.subcommands) {
    EXPECT_FALSE(command.hidden) << command.name;
    EXPECT_TRUE(command.aliases.empty()) << command.name;
  }
  // Compares addresses, not contents: filling a fresh live record must attach the same array the
  // command tree already uses, so there is one table to maintain.
  EXPECT_EQ(cli::detail::add_live_subcommands({.name = "live", .variant = "Live", .about = ""})
                .subcommands.data(),
            live_command.subcommands.data());
}

// The first call sees the nested variant only as a "subcommand" field of Live; the second call
// checks the alternatives inside it.
TEST(Grammar, MatchesTheModelVariantByVariantFieldByField) {
  expect_models_of<cli::Commands>(root.subcommands);
  expect_models_of<cli::LiveCommands>(live_command.subcommands);
}

// Walks the tree depth first. The path is taken by value, so the words added for one command do
// not leak into its siblings.
void expect_naming_rules(const CommandDef& command, std::string path) {
  path += ' ';
  path += command.name;
  bool seen_list = false;
  for (const ArgDef& arg : command.args) {
    SCOPED_TRACE(path + " " + std::string(arg.id));
    // Both expected spellings derive from the id: pulse_psyche gives pulse-psyche for the long
    // name and PULSE_PSYCHE for the value name.
    std::string hyphenated(arg.id), upper(arg.id);
    for (char& c : hyphenated)
      c = c == '_' ? '-' : c;
    // The cast to unsigned char comes first because std::toupper is undefined for negative values
    // other than EOF.
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Checked before the switch sets the marker, so the list itself passes and any argument
    // recorded after it fails, whatever its form.
    EXPECT_FALSE(seen_list) << "a trailing list must be the last positional";
    switch (arg.form) {
      case ArgForm::positional:
        EXPECT_TRUE(arg.long_name.empty());
        EXPECT_EQ(arg.value_name, upper);
        EXPECT_NE(arg.type, ValueType::boolean);
        seen_list = arg.type == ValueType::text_list;
        break;
      case ArgForm::option:
        EXPECT_EQ(arg.long_name, hyphenated);
        EXPECT_EQ(arg.value_name, upper);
        // Usage lines fold options into [OPTIONS], so a mandatory one would not be visible there;
        // mandatory values are positionals.
        EXPECT_FALSE(arg.required);
        EXPECT_NE(arg.type, ValueType::boolean);
        break;
      case ArgForm::flag:
        EXPECT_EQ(arg.long_name, hyphenated);
        EXPECT_TRUE(arg.value_name.empty());
        EXPECT_EQ(arg.type, ValueType::boolean);
        // A flag's field is a plain bool that is always recorded, and a default would also add a
        // "[default: ...]" note to its help row.
        EXPECT_FALSE(arg.default_value);
        break;
    }
    // conflicts_with holds a long name, which must exist in the same command: offline names all,
    // and both belong to live list.
    if (!arg.conflicts_with.empty()) {
      EXPECT_NE(cli::find_long(command, arg.conflicts_with), nullptr);
    }
    // The expected text starts with a blank because the walk begins with an empty path and puts a
    // blank before each command name.
    if (arg.short_name != '\0') {  // -m of `live signoff` is the one short name
      EXPECT_EQ(path + " " + std::string(arg.id), " vesk live signoff message");
    }
  }
  for (const CommandDef& sub : command.subcommands)
    expect_naming_rules(sub, path);
}

TEST(Grammar, FollowsTheNamingRulesEverywhere) {
  expect_naming_rules(root, "");
}

}  // namespace
