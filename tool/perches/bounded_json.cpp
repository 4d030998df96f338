#include "perches/bounded_json.h"

#include <fstream>

namespace tool {

std::optional<std::string> depth_problem(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) {
        return "nested deeper than " + std::to_string(max_depth) + " levels";
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

JsonFileRead read_json_file(const std::filesystem::path& file, const JsonLimits& limits) {
  JsonFileRead read;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code error;
    if (!std::filesystem::exists(file, error) && !error) return read;  // missing
    read.status = JsonFileRead::Status::rejected;
    read.problem = "cannot be read";
    return read;
  }
  read.status = JsonFileRead::Status::rejected;
  read.bytes.resize(limits.max_bytes + 1);
  in.read(read.bytes.data(), static_cast<std::streamsize>(read.bytes.size()));
  if (in.bad()) {
    read.bytes.clear();
    read.problem = "cannot be read";
    return read;
  }
  read.bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (read.bytes.size() > limits.max_bytes) {
    read.bytes.resize(limits.max_bytes);
    read.problem = "larger than " + std::to_string(limits.max_bytes) + " bytes";
    read.too_large = true;
    return read;
  }
  if (auto problem = depth_problem(read.bytes, limits.max_depth)) {
    read.problem = std::move(*problem);
    return read;
  }
  read.value = nlohmann::json::parse(read.bytes, nullptr, /*allow_exceptions=*/false);
  if (read.value.is_discarded()) {
    read.problem = "not valid JSON";
    return read;
  }
  read.status = JsonFileRead::Status::ok;
  return read;
}

}  // namespace tool
