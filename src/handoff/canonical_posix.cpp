#include "handoff/canonical.h"

namespace handoff {

// realpath() already yields the names the directories store.
std::filesystem::path canonical_path(const std::filesystem::path& path, std::error_code& error) {
  return std::filesystem::canonical(path, error);
}

}  // namespace handoff
