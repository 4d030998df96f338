// The structured debug rendering of the model, as failure messages show it:
// `Some(Send { target: "bob", from: None, reply_to: None, deferred: false })`.
// `pretty` selects the multi-line form: one field or item per line, indented
// by four spaces, each followed by a comma.
#pragma once

#include <optional>
#include <string>

#include "cli/model.h"

namespace cli {

std::string debug_string(const Commands& command, bool pretty = false);
std::string debug_string(const std::optional<Commands>& command, bool pretty = false);
std::string debug_string(const LiveCommands& command, bool pretty = false);

// A text in double quotes with `"`, `\` and control characters escaped;
// bytes that are not UTF-8 are written as \xNN.
std::string debug_quoted(std::string_view text);

}  // namespace cli
