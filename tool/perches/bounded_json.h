// Reading JSON files that other processes, or hostile hands, may have
// written: sizes and nesting depths are capped before anything is built,
// so no file can exhaust the memory or the stack of whoever reads it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "perches/json_limits.h"

namespace tool {

struct JsonFileRead {
  enum class Status { ok, missing, rejected };
  Status status = Status::missing;
  nlohmann::json value;    // when ok
  std::string problem;     // when rejected: why, in a few words
  bool too_large = false;  // rejected for its size
  std::string bytes;       // what was read, up to the size limit
};

JsonFileRead read_json_file(const std::filesystem::path& file, const JsonLimits& limits);

// Why `text` nests deeper than `max_depth`, or nullopt. Brackets inside
// strings do not count.
std::optional<std::string> depth_problem(std::string_view text, std::size_t max_depth);

}  // namespace tool
