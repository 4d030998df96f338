/*
 * Turns a file into a JSON value in stages, each of which can end the read: a size-capped read, a
 * depth scan over the raw text, then the parse. The order matters, since the scan has to refuse
 * deep nesting before the parser meets it.
 */
#include "perches/bounded_json.h"

#include "platform/regular_file.h"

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
      // With max_depth 1, "[[1]]" fails at its second bracket, where depth becomes 2; "[1]"
      // passes.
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
  using Status = platform::RegularFileRead::Status;
  platform::RegularFileRead file_read = platform::read_regular_file(file, limits.max_bytes);
  JsonFileRead read;
  if (file_read.status == Status::missing) return read;
  // Set ahead of the checks, so every early return below is a rejection; only the end changes it
  // to ok.
  read.status = JsonFileRead::Status::rejected;
  read.bytes = std::move(file_read.bytes);
  switch (file_read.status) {
    case Status::not_regular:
      read.problem = "not a regular file";
      return read;
    case Status::failed:
      read.problem = "cannot be read: " + file_read.error.message();
      return read;
    case Status::too_large:
      read.problem = "larger than " + std::to_string(limits.max_bytes) + " bytes";
      read.too_large = true;
      return read;
    case Status::missing:
    case Status::ok:
      break;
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
