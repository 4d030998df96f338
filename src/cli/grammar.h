// The grammar of the `vesk` command line as plain data: one record per
// command and one per argument, in declaration order. The parser, the help
// rendering and the conversion to the typed model all read these records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cli {

enum class ArgForm : std::uint8_t {
  positional,  // fills the next free slot, in declaration order
  option,      // --long VALUE, --long=VALUE or -s VALUE
  flag,        // --long, no value
};

enum class ValueType : std::uint8_t {
  text,
  u64,
  u32,
  path,
  boolean,    // the value of a flag
  text_list,  // a trailing positional: every word from its first one on
};

struct ArgDef {
  std::string_view id;  // also the field name in the typed model
  ArgForm form = ArgForm::positional;
  std::string_view long_name = {};   // without the leading "--"; options and flags only
  char short_name = '\0';            // without the leading "-"; '\0' when none
  std::string_view value_name = {};  // positionals and options only
  ValueType type = ValueType::text;
  bool required = false;
  std::optional<std::string_view> default_value = std::nullopt;
  std::string_view help = {};            // empty when the argument has no help text
  std::string_view conflicts_with = {};  // id of another argument of the same command
};

// Each command also has an argument group: its id is `variant`, its members
// are all of `args` in order, and it adds no constraint, so it is implied
// rather than stored.
struct CommandDef {
  std::string_view name;
  std::string_view variant;  // the model variant the command converts to
  std::string_view about;
  bool hidden = false;  // left out of help listings; parses like any other
  std::span<const std::string_view> aliases = {};  // never shown in help
  std::span<const ArgDef> args = {};
  std::span<const CommandDef> subcommands = {};
  bool subcommand_required = false;
  bool help_when_empty = false;   // nothing after the command shows its help, as a failure
  bool help_subcommand = false;   // offers `help [COMMAND]...`
  std::string_view version = {};  // non-empty on the root, which then takes -V/--version
};

// The whole grammar: the root `vesk` with its twenty-nine subcommands and the
// fifteen under `live`. The table is static, so every call hands out the same
// grammar and costs nothing.
const CommandDef& build_cli_command();

// The `help` subcommand that a command with `help_subcommand` offers.
const CommandDef& help_command();

// Selects a subcommand of `parent` by its name or one of its aliases.
const CommandDef* find_subcommand(const CommandDef& parent, std::string_view word);

// Selects an option or flag of `command` by its long or short name.
const ArgDef* find_long(const CommandDef& command, std::string_view long_name);
const ArgDef* find_short(const CommandDef& command, char short_name);

}  // namespace cli
