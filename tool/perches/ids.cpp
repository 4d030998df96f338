#include "perches/ids.h"

#include <algorithm>
#include <cctype>

#include "perches/perch_lock.h"

namespace tool {
namespace {

// Case-blind, as Windows compares file names.
bool names_a_lock_file(std::string_view id) {
  if (id.size() < kLockFileSuffix.size()) return false;
  const std::string_view tail = id.substr(id.size() - kLockFileSuffix.size());
  return std::equal(tail.begin(), tail.end(), kLockFileSuffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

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
  if (names_a_lock_file(id)) {
    return "an id must not end in '" + std::string(kLockFileSuffix) +
           "', which names the lock file of the perch beside it";
  }
  return std::nullopt;
}

}  // namespace tool
