/*
 * Turns grammar records into the texts a user reads: help, usage line, version and error message.
 * Each help section is first collected as rows of two columns, then append_section measures the
 * rows and writes them aligned, so that no column width is fixed in advance. The usage line is
 * built in one place and shared by help and errors. Nothing is printed or stored here; each
 * function returns a new string that depends only on its arguments and the grammar.
 */
#include "cli/help.h"

#include <algorithm>
#include <vector>

namespace cli {
namespace {

struct Row {
  std::string left;
  std::string right;
};

// Only the command's own arguments count, not the built-in help and version rows. That is why the
// root's usage reads "vesk [COMMAND]" although its help has an Options section.
bool has_options(const CommandDef& command) {
  return std::any_of(command.args.begin(), command.args.end(),
                     [](const ArgDef& arg) { return arg.form != ArgForm::positional; });
}

// The separating blank is added only after existing text: an empty help with the default listen
// gives "[default: listen]" without a leading blank.
std::string described(std::string_view help, const std::optional<std::string_view>& fallback) {
  std::string text(help);
  if (fallback) {
    if (!text.empty()) text += ' ';
    text += "[default: ";
    text += *fallback;
    text += ']';
  }
  return text;
}

// Left columns padded to the widest one; no trailing blanks on rows without
// a right column.
void append_section(std::string& out, std::string_view heading, const std::vector<Row>& rows) {
  // An empty section leaves no trace, not even its heading, so help for a command without
  // subcommands has no Commands part.
  if (rows.empty()) return;
  std::size_t width = 0;
  for (const Row& row : rows)
    width = std::max(width, row.left.size());
  out += '\n';
  out += heading;
  out += ":\n";
  for (const Row& row : rows) {
    out += "  ";
    out += row.left;
    if (!row.right.empty()) {
      // The widest left column gets two blanks and shorter ones more; width is the maximum, so the
      // subtraction cannot wrap below zero.
      out.append(width - row.left.size() + 2, ' ');
      out += row.right;
    }
    out += '\n';
  }
}

// Four blanks stand in for "-h, ", so long names line up whether or not a short one exists.
std::string option_left(char short_name, std::string_view rest) {
  std::string left = short_name ? std::string{'-', short_name, ',', ' '} : std::string(4, ' ');
  left += rest;
  return left;
}

std::vector<Row> command_rows(const CommandDef& command) {
  std::vector<Row> rows;
  for (const CommandDef& sub : command.subcommands) {
    if (!sub.hidden) rows.push_back({std::string(sub.name), std::string(sub.about)});
  }
  // The help entry is not part of command.subcommands, so its row is added here and comes last.
  if (command.help_subcommand) {
    const CommandDef& help = help_command();
    rows.push_back({std::string(help.name), std::string(help.about)});
  }
  return rows;
}

std::vector<Row> argument_rows(const CommandDef& command) {
  std::vector<Row> rows;
  for (const ArgDef& arg : command.args) {
    if (arg.form == ArgForm::positional) {
      rows.push_back({arg_display(arg), described(arg.help, arg.default_value)});
    }
  }
  return rows;
}

std::vector<Row> option_rows(const CommandDef& command) {
  std::vector<Row> rows;
  for (const ArgDef& arg : command.args) {
    if (arg.form != ArgForm::positional) {
      rows.push_back(
          {option_left(arg.short_name, arg_display(arg)), described(arg.help, arg.default_value)});
    }
  }
  // Added for every command, so the Options section is never empty.
  rows.push_back({option_left('h', "--help"), "Print help"});
  // A version text in the record is what turns this row on.
  if (!command.version.empty()) rows.push_back({option_left('V', "--version"), "Print version"});
  return rows;
}

}  // namespace

std::string arg_display(const ArgDef& arg) {
  std::string text;
  if (arg.form == ArgForm::positional) {
    text += arg.required ? '<' : '[';
    text += arg.value_name;
    text += arg.required ? '>' : ']';
    if (arg.type == ValueType::text_list) text += "...";
    return text;
  }
  text = "--";
  text += arg.long_name;
  if (arg.form == ArgForm::option) {
    text += " <";
    text += arg.value_name;
    text += '>';
  }
  return text;
}

std::string render_usage(const CommandDef& command, std::string_view command_path) {
  std::string usage = "Usage: ";
  usage += command_path;
  if (has_options(command)) usage += " [OPTIONS]";
  for (const ArgDef& arg : command.args) {
    if (arg.form != ArgForm::positional) continue;
    usage += ' ';
    usage += arg_display(arg);
  }
  // Angle brackets mark a subcommand that must be given, square brackets one that may be left out,
  // as for positionals.
  if (!command.subcommands.empty())
    usage += command.subcommand_required ? " <COMMAND>" : " [COMMAND]";
  return usage;
}

// One newline after the usage is enough, since append_section begins each section with its own
// blank line.
std::string render_help(const CommandDef& command, std::string_view command_path) {
  std::string out(command.about);
  out += "\n\n";
  out += render_usage(command, command_path);
  out += '\n';
  append_section(out, "Commands", command_rows(command));
  append_section(out, "Arguments", argument_rows(command));
  append_section(out, "Options", option_rows(command));
  return out;
}

std::string render_version(const CommandDef& root) {
  std::string out(root.name);
  out += ' ';
  out += root.version;
  out += '\n';
  return out;
}

std::string render_error(std::string_view text, const CommandDef& command,
                         std::string_view command_path) {
  std::string out = "error: ";
  out += text;
  out += "\n\n";
  out += render_usage(command, command_path);
  out += "\n\nFor more information, try '--help'.\n";
  return out;
}

}  // namespace cli
