#include "perches/inbox_watch.h"

#include <chrono>

#include "perches/directory_listing.h"

namespace tool {
std::optional<std::set<std::string>> InboxWatch::names_if_changed() {
  // Stamped before the listing: a change during it shows in the next stamp.
  const auto looked = std::filesystem::file_time_type::clock::now();
  const std::optional<platform::FileStamp> stamp = platform::file_stamp(inbox_);
  if (listed_ && stamp && stamp == stamp_ && !stamp_may_hide_a_change_) return std::nullopt;
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(inbox_, error);
  stamp_may_hide_a_change_ =
      !stamp || error || looked - modified < platform::kModificationTimeResolution;
  stamp_ = stamp;
  listed_ = true;
  std::set<std::string> names;
  for (const std::filesystem::path& entry : list_directory(inbox_, error)) {
    names.insert(entry.filename().string());
  }
  return names;
}

}  // namespace tool
