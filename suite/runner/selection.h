// Which scenarios a run's GoogleTest filter selects, known before any runs,
// so that a filter selecting none ends the run rather than passing it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "runner/registry.h"

namespace suite {

// GoogleTest's filter rules: "POSITIVE[-NEGATIVE]", each a ':'-separated
// list of patterns in which '*' matches any text and '?' one character; an
// empty positive part selects everything.
bool filter_selects(std::string_view filter, std::string_view full_name);

// How many scenarios of `table` the filter selects, by "SET.NAME".
std::size_t count_selected(std::string_view filter, std::span<const ScenarioDescriptor> table);

// The selected scenarios as --gtest_list_tests shows them ("SET." and an
// indented line per scenario), each with the side its checks concern as a
// comment: "  NAME  # side: running". Nothing when none is selected.
std::string listing_text(std::string_view filter, std::span<const ScenarioDescriptor> table);

}  // namespace suite
