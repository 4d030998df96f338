// The parser's result: for each command on the way down, the values it
// recorded per argument id and the subcommand it chose. A plain value, so
// that a test can build one by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cli::detail {

// Texts and paths are recorded as std::string, numbers by their type, flags
// as bool. A trailing list records one value per word.
using Value = std::variant<std::string, std::uint64_t, std::uint32_t, bool>;

struct ArgMatch {
  std::string id;
  std::vector<Value> values;
};

struct SubcommandMatch;

struct Matches {
  std::vector<ArgMatch> args;
  std::vector<SubcommandMatch> subcommand;  // empty, or the one chosen subcommand

  ArgMatch* find(std::string_view id);
  const ArgMatch* find(std::string_view id) const;
};

struct SubcommandMatch {
  std::string name;  // always the subcommand's own name, never an alias
  Matches matches;
};

inline ArgMatch* Matches::find(std::string_view id) {
  for (ArgMatch& arg : args) {
    if (arg.id == id) return &arg;
  }
  return nullptr;
}

inline const ArgMatch* Matches::find(std::string_view id) const {
  return const_cast<Matches*>(this)->find(id);
}

}  // namespace cli::detail
