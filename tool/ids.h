// Ids that become path components under the perches directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tool {

// Why `id` cannot name a perch, or nullopt when it can: it must be
// non-empty, hold no path separator, colon or control character, and not be
// "." or "..", so that it never leaves the perches directory.
std::optional<std::string> invalid_id_reason(std::string_view id);

}  // namespace tool
