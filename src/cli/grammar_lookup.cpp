// Name lookups over the grammar records.
#include "cli/grammar.h"

namespace cli {

const CommandSpec* find_subcommand(const CommandSpec& parent, std::string_view word) {
  for (const CommandSpec& sub : parent.subcommands) {
    if (sub.name == word) return &sub;
    for (std::string_view alias : sub.aliases) {
      if (alias == word) return &sub;
    }
  }
  return nullptr;
}

const ArgSpec* find_long(const CommandSpec& command, std::string_view long_name) {
  for (const ArgSpec& arg : command.args) {
    if (arg.form != ArgForm::positional && arg.long_name == long_name) return &arg;
  }
  return nullptr;
}

const ArgSpec* find_short(const CommandSpec& command, char short_name) {
  for (const ArgSpec& arg : command.args) {
    if (arg.short_name != '\0' && arg.short_name == short_name) return &arg;
  }
  return nullptr;
}

}  // namespace cli
