// Walks the fields of a model struct together with its grammar record: the
// struct lists its members in `fields`, the record names them.
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "cli/grammar.h"

namespace cli::detail {

// Field `index` of the model struct of `command` is named by its argument's
// id; the one after the arguments holds the chosen subcommand.
constexpr std::string_view field_name(const CommandDef& command, std::size_t index) {
  return index < command.args.size() ? command.args[index].id : "command";
}

// Calls visit(name, field) for each field of `value` in order, stopping at
// the first call that returns false; true when none did.
template <class Struct, class Visit>
bool visit_fields(const CommandDef& command, Struct& value, Visit&& visit) {
  return std::apply(
      [&](auto... member) {
        [[maybe_unused]] std::size_t index = 0;  // unused for a struct without fields
        return (visit(field_name(command, index++), value.*member) && ...);
      },
      std::remove_const_t<Struct>::fields);
}

}  // namespace cli::detail
