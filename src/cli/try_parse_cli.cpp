#include "cli/cli.h"
#include "cli/detail/convert.h"
#include "cli/detail/parser.h"
#include "cli/grammar.h"
#include "cli/help.h"

namespace cli {
namespace {

// Exact names only: the parser records a subcommand under its own name.
bool is_top_level_name(const CommandDef& root, std::string_view name) {
  for (const CommandDef& sub : root.subcommands) {
    if (sub.name == name) return true;
  }
  return false;
}

}  // namespace

ParseResult try_parse_cli(std::span<const std::string_view> argv) {
  const CommandDef& root = build_cli_command();
  auto parsed = detail::parse_matches(root, argv.empty() ? argv : argv.subspan(1));
  if (auto* error = std::get_if<Error>(&parsed)) return std::move(*error);
  detail::Matches& matches = std::get<detail::Matches>(parsed);

  Cli cli;
  if (!matches.subcommand.empty() && is_top_level_name(root, matches.subcommand.front().name)) {
    auto command = detail::commands_from_matches(std::move(matches));
    if (auto* error = std::get_if<Error>(&command)) {
      // Rendered against a fresh root, like the parser's own errors.
      const CommandDef& fresh = build_cli_command();
      return Error{error->kind, render_error(error->message, fresh, fresh.name)};
    }
    cli.command = std::move(std::get<Commands>(command));
  }
  return cli;
}

ParseResult try_parse_cli(const std::vector<std::string>& argv) {
  // Views of at most a few words; kept on the stack for the usual lengths.
  constexpr std::size_t kInline = 16;
  std::string_view inline_views[kInline];
  std::vector<std::string_view> heap_views;
  std::span<std::string_view> views;
  if (argv.size() <= kInline) {
    views = std::span(inline_views, argv.size());
  } else {
    heap_views.resize(argv.size());
    views = heap_views;
  }
  for (std::size_t i = 0; i < argv.size(); ++i)
    views[i] = argv[i];
  return try_parse_cli(std::span<const std::string_view>(views));
}

}  // namespace cli
