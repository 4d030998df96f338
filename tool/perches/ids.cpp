/*
 * Decides whether a string may serve as a perch's directory name. The checks run in order and the
 * first that fails supplies the reason, worded to be shown to a user; scan_perches applies the
 * same rule to names already on disk.
 */
#include "perches/ids.h"

#include "perches/perch_lock.h"
#include "text/ascii.h"
#include "text/control_characters.h"

namespace tool {
namespace {

// Case-blind, as Windows compares file names.
bool names_a_lock_file(std::string_view id) {
  return text::ends_with_ignoring_ascii_case(id, kLockFileSuffix);
}

}  // namespace

std::optional<std::string> invalid_id_reason(std::string_view id) {
  if (id.empty()) return "an id must not be empty";
  if (id.size() > kMaxIdBytes) {
    return "an id must not be longer than " + std::to_string(kMaxIdBytes) + " bytes";
  }
  if (id == "." || id == "..") return "an id must not be '.' or '..'";
  for (const char c : id) {
    if (c == '/' || c == '\\' || c == ':') return "an id must not contain '/', '\\' or ':'";
  }
  if (text::holds_control_character(id)) return "an id must not contain control characters";
  // Letter case does not matter: "a.LOCK" is refused just as "a.lock" is.
  if (names_a_lock_file(id)) {
    return "an id must not end in '" + std::string(kLockFileSuffix) +
           "', which names the lock file of the perch beside it";
  }
  return std::nullopt;
}

}  // namespace tool
