/*
 * Turns the command-line words into Matches for one command path, or into an Error holding text
 * ready to print. One cursor moves forward over the words; parse() reads a command's options and
 * positionals, and recurses when it meets a subcommand, which then consumes the rest. Values pass
 * through store() for checking and conversion, and finish() runs once a command's words are used
 * up, to check conflicts and required arguments and to fill in defaults. Help and version requests
 * also come back as Error, told apart by ErrorKind, so a caller must look at the kind before
 * treating the result as a failure.
 */
#include "cli/detail/parser.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "cli/detail/number.h"
#include "cli/help.h"
#include "text/utf8.h"

namespace cli::detail {
namespace {

// Bits of `Given` are indexed by argument position; no command declares
// more arguments than that.
constexpr std::size_t kMaxArgs = 32;
// vesk, live, start: the deepest path the grammar has, plus room for `help`.
constexpr std::size_t kMaxDepth = 4;

// Raw words may hold bytes that are not valid UTF-8, and the invalid_utf8 error quotes exactly
// such a word, so decoding is lossy to keep the message printable.
std::string single_quoted(std::string_view word) {
  std::string text = "'";
  text += utf8::decode_lossy(word);
  text += '\'';
  return text;
}

// Used both as the parse limit and in the error text, so the two cannot drift apart. For u32 it
// gives 4294967295.
std::uint64_t max_of(ValueType type) {
  return type == ValueType::u32 ? std::numeric_limits<std::uint32_t>::max()
                                : std::numeric_limits<std::uint64_t>::max();
}

// Which arguments of one command were given, and at which word.
struct Given {
  // Bit i stands for command.args[i]. An index of 32 or more would make the shifts undefined,
  // which is why parse() turns down longer argument lists before it creates a Given.
  std::uint32_t bits = 0;
  // Entry i means something only when bit i is set; an unset argument also reads 0, the same as
  // one given at the first word.
  std::array<std::size_t, kMaxArgs> at{};

  bool has(std::size_t index) const { return (bits >> index) & 1u; }
  void mark(std::size_t index, std::size_t word) {
    bits |= 1u << index;
    at[index] = word;
  }
};

// Good for one run: the cursor starts at zero and is not reset. It holds views of the words, so
// they must outlive it, while the Matches it fills own copies of their strings.
class Parser {
 public:
  explicit Parser(std::span<const std::string_view> words) : words_(words) {}

  std::optional<Error> parse(const CommandDef& command, Matches& out);

 private:
  std::optional<Error> parse_option(const CommandDef& command, std::string_view word, Given& given,
                                    Matches& out);
  std::optional<Error> parse_short(const CommandDef& command, std::string_view word, Given& given,
                                   Matches& out);
  std::optional<Error> take_value(const CommandDef& command, const ArgDef& arg,
                                  std::optional<std::string_view> inline_value, Given& given,
                                  Matches& out);
  std::optional<Error> store(const CommandDef& command, const ArgDef& arg, std::string_view raw,
                             Matches& out) const;
  std::optional<Error> finish(const CommandDef& command, const Given& given, Matches& out) const;
  std::optional<Error> parse_help_request(const CommandDef& parent);

  std::string path() const;
  // Takes the path at the moment of the call, so the command being reported must still be the last
  // entry in path_.
  Error fail(ErrorKind kind, std::string_view text, const CommandDef& command) const {
    return {kind, render_error(text, command, path())};
  }
  Error help(const CommandDef& command, ErrorKind kind = ErrorKind::display_help) const {
    return {kind, render_help(command, path())};
  }

  std::span<const std::string_view> words_;
  // Index of the next unread word, shared by all levels of recursion. Once a word is taken, its
  // own index is next_ - 1.
  std::size_t next_ = 0;
  std::array<std::string_view, kMaxDepth> path_{};
  std::size_t depth_ = 0;
};

std::string Parser::path() const {
  std::string text;
  for (std::size_t i = 0; i < depth_; ++i) {
    if (i) text += ' ';
    text += path_[i];
  }
  return text;
}

std::optional<Error> Parser::parse(const CommandDef& command, Matches& out) {
  // Must come before the write to path_ and before any Given is used, since both have fixed sizes.
  if (depth_ == kMaxDepth || command.args.size() > kMaxArgs) {
    return Error{ErrorKind::invalid_subcommand, "error: the grammar nests too deep\n"};
  }
  path_[depth_++] = command.name;
  // Drops the command from path_ on every return. The returned error is built before this
  // destructor runs, so its text still shows the full path; afterwards the caller's path() ends at
  // the caller's own command again.
  struct Pop {
    std::size_t& depth;
    ~Pop() { --depth; }
  } pop{depth_};

  if (command.help_when_empty && next_ == words_.size()) {
    return help(command, ErrorKind::help_when_empty);
  }
  // Fresh for each command, so an argument of a parent and one of its subcommand are tracked
  // separately even if they share an id.
  Given given;
  std::size_t next_positional = 0;  // index into command.args
  bool trailing = false;            // set once a trailing list has its first word
  bool only_values = false;         // set by "--": every later word is a positional value
  while (next_ < words_.size()) {
    const std::string_view word = words_[next_++];
    // Tested first, so after a list's first word even "--" and words that look like options are
    // stored as list values.
    if (trailing) {
      if (auto error = store(command, command.args[next_positional], word, out)) return error;
      continue;
    }
    if (word == "--" && !only_values) {
      only_values = true;
      continue;
    }
    // The size tests leave a lone "-" to be read as a plain word. A negative number such as -5
    // does not pass as a value here: it goes to parse_short() unless "--" came before it.
    if (!only_values && word.size() > 2 && word.starts_with("--")) {
      if (auto error = parse_option(command, word, given, out)) return error;
      continue;
    }
    if (!only_values && word.size() > 1 && word[0] == '-') {
      if (auto error = parse_short(command, word, given, out)) return error;
      continue;
    }
    if (!only_values && !command.subcommands.empty()) {
      if (const CommandDef* sub = find_subcommand(command, word)) {
        // The subcommand reads every remaining word.
        out.subcommand.push_back({std::string(sub->name), {}});
        // The reference into out.subcommand stays valid, because the nested call adds only to its
        // own Matches. The parent's finish() runs after the child succeeds, so an error in the
        // child is reported first.
        if (auto error = parse(*sub, out.subcommand.back().matches)) return error;
        return finish(command, given, out);
      }
      // Reached only when find_subcommand() found nothing, so a declared subcommand with the same
      // name would win.
      if (command.help_subcommand && word == help_command().name) {
        return parse_help_request(command);
      }
      return fail(ErrorKind::invalid_subcommand, "unrecognized subcommand " + single_quoted(word),
                  command);
    }
    // Positionals are filled in declaration order, and options or flags declared between them are
    // stepped over.
    while (next_positional < command.args.size() &&
           command.args[next_positional].form != ArgForm::positional) {
      ++next_positional;
    }
    if (next_positional == command.args.size()) {
      return fail(ErrorKind::unknown_argument,
                  "unexpected argument " + single_quoted(word) + " found", command);
    }
    const ArgDef& arg = command.args[next_positional];
    if (auto error = store(command, arg, word, out)) return error;
    given.mark(next_positional, next_ - 1);
    // A list never advances next_positional, so it has to be the command's last positional; one
    // declared after it could not be filled.
    if (arg.type == ValueType::text_list) {
      trailing = true;
    } else {
      ++next_positional;
    }
  }
  // Words ran out before a subcommand was named (`vesk --`): as for no
  // words at all.
  if (command.help_when_empty && !command.subcommands.empty()) {
    return help(command, ErrorKind::help_when_empty);
  }
  return finish(command, given, out);
}

std::optional<Error> Parser::parse_option(const CommandDef& command, std::string_view word,
                                          Given& given, Matches& out) {
  // Returns at once, before finish(), so help works even when required arguments are absent. The
  // match is exact: "--help=x" goes on to the ordinary lookup.
  if (word == "--help") return help(command);
  if (word == "--version" && !command.version.empty()) {
    return Error{ErrorKind::display_version, render_version(command)};
  }
  std::string_view name = word.substr(2);
  std::optional<std::string_view> inline_value;
  // Splits at the first '=' only: "--name=a=b" gives the name "name" and the value "a=b".
  // "--name=" gives an empty value, which counts as supplied and does not take the next word.
  if (const auto equals = name.find('='); equals != std::string_view::npos) {
    inline_value = name.substr(equals + 1);
    name = name.substr(0, equals);
  }
  const ArgDef* arg = find_long(command, name);
  if (!arg) {
    return fail(ErrorKind::unknown_argument,
                "unexpected argument " + single_quoted(word) + " found", command);
  }
  return take_value(command, *arg, inline_value, given, out);
}

std::optional<Error> Parser::parse_short(const CommandDef& command, std::string_view word,
                                         Given& given, Matches& out) {
  const ArgDef* arg = nullptr;
  // Short options stand alone: a longer word such as "-ab" is neither split into letters nor read
  // as "-a" with a value, and ends in unknown_argument.
  if (word.size() == 2) {
    if (word[1] == 'h') return help(command);
    if (word[1] == 'V' && !command.version.empty()) {
      return Error{ErrorKind::display_version, render_version(command)};
    }
    arg = find_short(command, word[1]);
  }
  if (!arg) {
    return fail(ErrorKind::unknown_argument,
                "unexpected argument " + single_quoted(word) + " found", command);
  }
  return take_value(command, *arg, std::nullopt, given, out);
}

std::optional<Error> Parser::take_value(const CommandDef& command, const ArgDef& arg,
                                        std::optional<std::string_view> inline_value, Given& given,
                                        Matches& out) {
  // Pointer subtraction gives the index, so arg must be an element of command.args itself, not a
  // copy.
  const auto index = static_cast<std::size_t>(&arg - command.args.data());
  if (given.has(index)) {
    return fail(ErrorKind::repeated_argument,
                "the argument '" + arg_display(arg) + "' cannot be used multiple times", command);
  }
  // Marked before a separate value is read, while next_ - 1 is still the option's own word;
  // finish() compares these positions.
  given.mark(index, next_ - 1);
  if (arg.form == ArgForm::flag) {
    if (inline_value) {
      return fail(ErrorKind::unexpected_value,
                  "unexpected value " + single_quoted(*inline_value) + " for '" + arg_display(arg) +
                      "' found; no more were expected",
                  command);
    }
    out.args.push_back({std::string(arg.id), {Value(true)}});
    return std::nullopt;
  }
  if (!inline_value) {
    if (next_ == words_.size()) {
      return fail(ErrorKind::missing_value,
                  "a value is required for '" + arg_display(arg) + "' but none was supplied",
                  command);
    }
    // The next word is taken whatever it looks like, so "--reply-to --deferred" makes "--deferred"
    // the value.
    inline_value = words_[next_++];
  }
  return store(command, arg, *inline_value, out);
}

std::optional<Error> Parser::store(const CommandDef& command, const ArgDef& arg,
                                   std::string_view raw, Matches& out) const {
  Value value;
  switch (arg.type) {
    case ValueType::u64:
    case ValueType::u32: {
      const auto number = parse_decimal(raw, max_of(arg.type));
      if (!number) {
        return fail(ErrorKind::invalid_value,
                    "invalid value " + single_quoted(raw) + " for '" + arg_display(arg) +
                        "': expected a decimal number from 0 to " +
                        std::to_string(max_of(arg.type)),
                    command);
      }
      // The number goes in under the declared width, so code that reads the Value must ask for the
      // 32-bit type for a u32 argument.
      if (arg.type == ValueType::u32) {
        value = static_cast<std::uint32_t>(*number);
      } else {
        value = *number;
      }
      break;
    }
    case ValueType::boolean:
      value = raw == "true";
      break;
    case ValueType::text:
    case ValueType::path:
    case ValueType::text_list:
      if (!utf8::is_valid(raw)) {
        return fail(ErrorKind::invalid_utf8,
                    "invalid value " + single_quoted(raw) + " for '" + arg_display(arg) +
                        "': not valid UTF-8",
                    command);
      }
      value = std::string(raw);
      break;
  }
  // Repeated calls for one id gather under a single ArgMatch: the list words "call" and "back"
  // become one entry with two values, in order.
  if (ArgMatch* existing = out.find(arg.id)) {
    existing->values.push_back(std::move(value));
  } else {
    out.args.push_back({std::string(arg.id), {std::move(value)}});
  }
  return std::nullopt;
}

// Conflicts are checked first, then a missing subcommand, then missing arguments. Defaults come
// last, and since they do not set bits in given, a default can neither cause a conflict nor
// satisfy a required argument.
std::optional<Error> Parser::finish(const CommandDef& command, const Given& given,
                                    Matches& out) const {
  for (std::size_t i = 0; i < command.args.size(); ++i) {
    const ArgDef& arg = command.args[i];
    // A conflict needs declaring on one side only, because the test asks just whether both were
    // given, in either order.
    if (arg.conflicts_with.empty() || !given.has(i)) continue;
    for (std::size_t j = 0; j < command.args.size(); ++j) {
      if (command.args[j].id != arg.conflicts_with || !given.has(j)) continue;
      // Named in command-line order: the later one cannot be used with the earlier.
      const bool later = given.at[i] > given.at[j];
      const ArgDef& second = later ? arg : command.args[j];
      const ArgDef& first = later ? command.args[j] : arg;
      return fail(ErrorKind::argument_conflict,
                  "the argument '" + arg_display(second) + "' cannot be used with '" +
                      arg_display(first) + "'",
                  command);
    }
  }
  if (command.subcommand_required && out.subcommand.empty()) {
    return fail(ErrorKind::missing_subcommand, "a subcommand is required but one was not provided",
                command);
  }
  std::string missing;
  for (std::size_t i = 0; i < command.args.size(); ++i) {
    // Gathers every absent argument, in declaration order, so one error lists them all.
    if (command.args[i].required && !given.has(i)) missing += "\n  " + arg_display(command.args[i]);
  }
  if (!missing.empty()) {
    return fail(ErrorKind::missing_required_argument,
                "the following required arguments were not provided:" + missing, command);
  }
  for (std::size_t i = 0; i < command.args.size(); ++i) {
    const ArgDef& arg = command.args[i];
    if (given.has(i)) continue;
    // An argument that is not a flag and has no default gets no entry at all, so find() tells "not
    // given" by returning null. Flags get an explicit false. Defaults go through store() and so
    // obey the same type checks as typed values.
    if (arg.default_value) {
      if (auto error = store(command, arg, *arg.default_value, out)) return error;
    } else if (arg.form == ArgForm::flag) {
      out.args.push_back({std::string(arg.id), {Value(false)}});
    }
  }
  return std::nullopt;
}

// `help [COMMAND]...`: the help of the command that the names lead to.
std::optional<Error> Parser::parse_help_request(const CommandDef& parent) {
  const CommandDef& help_def = help_command();
  Matches request;
  // Runs the words after `help` through the normal parser, so `help --help` shows the help of
  // `help` itself. On return the `help` entry has left path_, and path() below gives the parent's
  // path.
  if (auto error = parse(help_def, request)) return error;
  const CommandDef* target = &parent;
  std::string target_path = path();
  if (const ArgMatch* names = request.find("command")) {
    // Each name is looked up in the command found before it: under `vesk`, the names "live" and
    // "start" lead to the path "vesk live start". With no names the parent's own help is shown.
    for (const Value& value : names->values) {
      const auto& name = std::get<std::string>(value);
      const CommandDef* sub = find_subcommand(*target, name);
      // `help` is not found among the declared subcommands, so `help help` needs this separate
      // case.
      if (!sub && target->help_subcommand && name == help_def.name) sub = &help_def;
      if (!sub) {
        return fail(ErrorKind::invalid_subcommand, "unrecognized subcommand " + single_quoted(name),
                    parent);
      }
      target = sub;
      target_path += ' ';
      target_path += sub->name;
    }
  }
  return Error{ErrorKind::display_help, render_help(*target, target_path)};
}

}  // namespace

// The words must start after the program name, because the root is already given and the first
// word is tried as its subcommand. On error the partly filled matches are dropped.
std::variant<Matches, Error> parse_matches(const CommandDef& root,
                                           std::span<const std::string_view> words) {
  Parser parser(words);
  Matches matches;
  if (auto error = parser.parse(root, matches)) return std::move(*error);
  return matches;
}

}  // namespace cli::detail
