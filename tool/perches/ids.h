// Ids that become path components under the perches directory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tool {

// Long enough for any agent; short enough that the longest name built from
// an id, "ID-psyche.lock", fits the 255-byte file-name limit of every system.
inline constexpr std::size_t kMaxIdBytes = 200;

// Why `id` cannot name a perch, or nullopt when it can: it must be
// non-empty, at most kMaxIdBytes long, hold no path separator, colon or
// control character, and not be "." or "..", so that it never leaves the
// perches directory, nor end in ".lock", so that it never names the lock
// file of another perch.
std::optional<std::string> invalid_id_reason(std::string_view id);

}  // namespace tool
