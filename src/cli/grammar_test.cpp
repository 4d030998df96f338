// The grammar table against the typed model and the naming rules: a typo in
// either shows up here rather than as a value silently missing at run time.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "cli/detail/live_subcommands.h"
#include "cli/grammar.h"
#include "cli/model_shape.h"
#include "cli/version.h"

namespace {

using cli::ArgDef;
using cli::ArgForm;
using cli::CommandDef;
using cli::ValueType;

struct ModelShape {
  std::string variant;
  std::vector<std::string> fields;
  bool operator==(const ModelShape&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ModelShape& shape) {
  out << shape.variant << " {";
  for (const auto& field : shape.fields)
    out << ' ' << field;
  return out << " }";
}

template <class Struct>
ModelShape shape_of() {
  ModelShape shape{std::string(cli::Shape<Struct>::variant), {}};
  std::apply([&](const auto&... field) { (shape.fields.emplace_back(field.name), ...); },
             cli::Shape<Struct>::fields);
  return shape;
}

template <class Variant, std::size_t... I>
std::vector<ModelShape> shapes_of(std::index_sequence<I...>) {
  return {shape_of<std::variant_alternative_t<I, Variant>>()...};
}

template <class Variant>
std::vector<ModelShape> model_shapes() {
  return shapes_of<Variant>(std::make_index_sequence<std::variant_size_v<Variant>>());
}

std::vector<ModelShape> grammar_shapes(std::span<const CommandDef> commands) {
  std::vector<ModelShape> shapes;
  for (const CommandDef& command : commands) {
    ModelShape shape{std::string(command.variant), {}};
    for (const ArgDef& arg : command.args)
      shape.fields.emplace_back(arg.id);
    // The subcommand slot of `live` is the model's field `command`.
    if (!command.subcommands.empty()) shape.fields.emplace_back("command");
    shapes.push_back(shape);
  }
  return shapes;
}

std::vector<std::string> names(std::span<const CommandDef> commands, bool hidden_only = false) {
  std::vector<std::string> list;
  for (const CommandDef& command : commands) {
    if (!hidden_only || command.hidden) list.emplace_back(command.name);
  }
  return list;
}

const CommandDef& root = cli::build_cli_command();
const CommandDef& live = *cli::find_subcommand(root, "live");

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
  EXPECT_EQ(cli::find_subcommand(root, "deliver"), cli::find_subcommand(root, "send"));
  EXPECT_EQ(cli::find_subcommand(root, "ask"), cli::find_subcommand(root, "ring"));
  std::size_t aliases = 0;
  for (const CommandDef& command : root.subcommands)
    aliases += command.aliases.size();
  EXPECT_EQ(aliases, 2u);
  EXPECT_TRUE(live.subcommand_required && live.help_when_empty);
  EXPECT_TRUE(root.help_when_empty && root.help_subcommand && !root.subcommand_required);
  // The configured project version, filled in by CMake.
  EXPECT_EQ(root.version, cli::kVersion);
  EXPECT_TRUE(std::regex_match(std::string(cli::kVersion), std::regex(R"(\d+\.\d+\.\d+)")))
      << cli::kVersion;
}

TEST(Grammar, LiveSubcommandsInOrderNoneHiddenOrAliased) {
  EXPECT_EQ(
      names(live.subcommands),
      (std::vector<std::string>{"start", "stop", "list", "commune", "pulse-wait", "list-psyches",
                                "psyche-download", "clear-psyche", "suppress-drift", "revive",
                                "boot-spine", "signoff", "amend-signoff", "fork", "pick-spec"}));
  for (const CommandDef& command : live.subcommands) {
    EXPECT_FALSE(command.hidden) << command.name;
    EXPECT_TRUE(command.aliases.empty()) << command.name;
  }
  EXPECT_EQ(cli::detail::add_live_subcommands({.name = "live", .variant = "Live", .about = ""})
                .subcommands.data(),
            live.subcommands.data());
}

TEST(Grammar, MatchesTheModelVariantByVariantFieldByField) {
  EXPECT_EQ(grammar_shapes(root.subcommands), model_shapes<cli::Commands>());
  EXPECT_EQ(grammar_shapes(live.subcommands), model_shapes<cli::LiveCommands>());
}

void expect_naming_rules(const CommandDef& command, std::string path) {
  path += ' ';
  path += command.name;
  bool seen_list = false;
  for (const ArgDef& arg : command.args) {
    SCOPED_TRACE(path + " " + std::string(arg.id));
    std::string hyphenated(arg.id), upper(arg.id);
    for (char& c : hyphenated)
      c = c == '_' ? '-' : c;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
        EXPECT_FALSE(arg.required);
        EXPECT_NE(arg.type, ValueType::boolean);
        break;
      case ArgForm::flag:
        EXPECT_EQ(arg.long_name, hyphenated);
        EXPECT_TRUE(arg.value_name.empty());
        EXPECT_EQ(arg.type, ValueType::boolean);
        EXPECT_FALSE(arg.default_value);
        break;
    }
    if (!arg.conflicts_with.empty()) {
      EXPECT_NE(cli::find_long(command, arg.conflicts_with), nullptr);
    }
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
