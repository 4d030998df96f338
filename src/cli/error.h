// The one error value of a parse: what went wrong and the text to show.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

enum class ErrorKind : std::uint8_t {
  display_help,     // -h, --help or `help`: the help text, not a failure
  display_version,  // -V, --version: the version line, not a failure
  help_when_empty,  // nothing after `vesk` or `vesk live`: the help text, as a failure
  unknown_argument,
  invalid_subcommand,
  missing_subcommand,
  missing_required_argument,
  missing_value,     // an option as the last word
  unexpected_value,  // a flag written --flag=VALUE
  invalid_value,     // a number not in its type's range, or not a number
  invalid_utf8,
  argument_conflict,
  repeated_argument,
};

struct Error {
  ErrorKind kind;
  // Fully rendered and ready to print, ending in a newline, except for the
  // bare messages of the conversion functions before try_parse_cli renders
  // them against the root.
  std::string message;

  // Help and version requests: print on stdout and succeed.
  bool is_informational() const {
    return kind == ErrorKind::display_help || kind == ErrorKind::display_version;
  }
};

}  // namespace cli
