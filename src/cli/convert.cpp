#include "cli/detail/convert.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "cli/detail/fields.h"
#include "cli/detail/live_subcommands.h"
#include "cli/grammar.h"

namespace cli::detail {
namespace {

Error missing_subcommand() {
  return {ErrorKind::missing_subcommand, "a subcommand is required but one was not provided"};
}

Error invalid_subcommand(std::string_view name) {
  return {ErrorKind::invalid_subcommand,
          "the subcommand '" + std::string(name) + "' wasn't recognized"};
}

Error missing_required_argument(std::string_view id) {
  return {ErrorKind::missing_required_argument,
          "the following required argument was not provided: " + std::string(id)};
}

// The first recorded value of `id` when it has type T.
template <class T>
T* first_value(Matches& matches, std::string_view id) {
  ArgMatch* arg = matches.find(id);
  if (!arg || arg->values.empty()) return nullptr;
  return std::get_if<T>(&arg->values.front());
}

// One overload per field type of the model: required values fail when
// absent, optional ones stay empty, lists collect every value. Each returns
// false after setting `error`.
template <class T>
bool read(Matches& matches, std::string_view id, T& out, Error& error) {
  T* value = first_value<T>(matches, id);
  if (!value) {
    error = missing_required_argument(id);
    return false;
  }
  out = std::move(*value);
  return true;
}

template <class T>
bool read(Matches& matches, std::string_view id, std::optional<T>& out, Error&) {
  if (T* value = first_value<T>(matches, id)) out = std::move(*value);
  return true;
}

bool read(Matches& matches, std::string_view id, std::optional<std::filesystem::path>& out,
          Error&) {
  // The parser records UTF-8 only; read it as such on every platform.
  if (auto* value = first_value<std::string>(matches, id)) {
    out = std::filesystem::path(std::u8string(value->begin(), value->end()));
  }
  return true;
}

bool read(Matches& matches, std::string_view id, std::vector<std::string>& out, Error&) {
  ArgMatch* arg = matches.find(id);
  if (!arg) return true;
  for (Value& value : arg->values) {
    if (auto* text = std::get_if<std::string>(&value)) out.push_back(std::move(*text));
  }
  return true;
}

bool read(Matches& matches, std::string_view, LiveCommands& out, Error& error) {
  auto live = live_commands_from_matches(std::move(matches));
  if (auto* failed = std::get_if<Error>(&live)) {
    error = std::move(*failed);
    return false;
  }
  out = std::move(std::get<LiveCommands>(live));
  return true;
}

// Fills alternative I of Variant field by field, stopping at the first error.
template <class Variant, std::size_t I>
std::variant<Variant, Error> fill_alternative(Matches& matches, const CommandDef& command) {
  using Struct = std::variant_alternative_t<I, Variant>;
  Struct value{};
  Error error{};
  const bool filled = visit_fields(command, value, [&](std::string_view name, auto& field) {
    return read(matches, name, field, error);
  });
  if (!filled) return error;
  return Variant(std::in_place_index<I>, std::move(value));
}

template <class Variant, std::size_t... I>
constexpr auto alternative_fillers(std::index_sequence<I...>) {
  return std::array{&fill_alternative<Variant, I>...};
}

// `subcommands` are the grammar records whose order is the variant's order.
template <class Variant>
std::variant<Variant, Error> convert(Matches matches, std::span<const CommandDef> subcommands) {
  static constexpr auto kFillers =
      alternative_fillers<Variant>(std::make_index_sequence<std::variant_size_v<Variant>>());
  if (matches.subcommand.empty()) return missing_subcommand();
  SubcommandMatch chosen = std::move(matches.subcommand.front());
  for (std::size_t i = 0; i < subcommands.size() && i < kFillers.size(); ++i) {
    if (subcommands[i].name == chosen.name) return kFillers[i](chosen.matches, subcommands[i]);
  }
  return invalid_subcommand(chosen.name);
}

}  // namespace

std::variant<Commands, Error> commands_from_matches(Matches matches) {
  return convert<Commands>(std::move(matches), build_cli_command().subcommands);
}

std::variant<LiveCommands, Error> live_commands_from_matches(Matches matches) {
  return convert<LiveCommands>(std::move(matches), kLiveSubcommands);
}

}  // namespace cli::detail
