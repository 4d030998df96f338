// How large and how deep a JSON file that the tool reads may be.
#pragma once

#include <cstddef>

namespace tool {

struct JsonLimits {
  std::size_t max_bytes;
  std::size_t max_depth;  // containers within containers: [[1]] nests 2 deep
};

}  // namespace tool
