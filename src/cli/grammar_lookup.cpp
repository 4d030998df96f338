// Name lookups over the grammar records.
#include "cli/grammar.h"

namespace cli {

// Records are tried in table order, each by name and then by aliases, so the first match wins; the
// pointer refers into the table.
const CommandDef* find_subcommand(const CommandDef& parent, std::string_view word) {
  for (const CommandDef& sub : parent.subcommands) {
    if (sub.name == word) return &sub;
    for (std::string_view alias : sub.aliases) {
      if (alias == word) return &sub;
    }
  }
  return nullptr;
}

const ArgDef* find_long(const CommandDef& command, std::string_view long_name) {
  for (const ArgDef& arg : command.args) {
    // Positionals have an empty long name by default, so without the form check an empty name
    // could select one.
    if (arg.form != ArgForm::positional && arg.long_name == long_name) return &arg;
  }
  return nullptr;
}

const ArgDef* find_short(const CommandDef& command, char short_name) {
  for (const ArgDef& arg : command.args) {
    if (arg.short_name != '\0' && arg.short_name == short_name) return &arg;
  }
  return nullptr;
}

}  // namespace cli
