#include "perches/ids.h"

namespace tool {

std::optional<std::string> invalid_id_reason(std::string_view id) {
  if (id.empty()) return "an id must not be empty";
  if (id.size() > kMaxIdBytes) {
    return "an id must not be longer than " + std::to_string(kMaxIdBytes) + " bytes";
  }
  if (id == "." || id == "..") return "an id must not be '.' or '..'";
  for (const char c : id) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':') return "an id must not contain '/', '\\' or ':'";
    if (u < 0x20 || u == 0x7F) return "an id must not contain control characters";
  }
  return std::nullopt;
}

}  // namespace tool
