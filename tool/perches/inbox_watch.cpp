#include "perches/inbox_watch.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tool {
namespace {

// FNV-1a, 64 bits.
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Calls `visit` with the name of each entry of `dir`, one at a time, so
// that no listing of the whole inbox is held at once.
template <class Visit>
void for_each_name(const std::filesystem::path& dir, Visit visit) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    visit(it->path().filename().string());
  }
}

}  // namespace

InboxWatch::InboxWatch(std::filesystem::path inbox) : inbox_(std::move(inbox)) {
  may_have_changed();
  for_each_name(inbox_, [&](const std::string& name) { seen_.push_back(name_hash(name)); });
  std::sort(seen_.begin(), seen_.end());
  seen_.erase(std::unique(seen_.begin(), seen_.end()), seen_.end());
  seen_.shrink_to_fit();
}

bool InboxWatch::may_have_changed() {
  // Stamped before the listing: a change during it shows in the next stamp.
  const auto looked = std::filesystem::file_time_type::clock::now();
  const std::optional<platform::FileStamp> stamp = platform::file_stamp(inbox_);
  if (stamp && stamp == stamp_ && !stamp_may_hide_a_change_) return false;
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(inbox_, error);
  stamp_may_hide_a_change_ =
      !stamp || error || looked - modified < platform::kModificationTimeResolution;
  stamp_ = stamp;
  return true;
}

std::vector<std::string> InboxWatch::arrivals() {
  std::vector<std::string> names;
  if (!may_have_changed()) return names;
  std::vector<std::uint64_t> hashes;
  for_each_name(inbox_, [&](std::string name) {
    const std::uint64_t hash = name_hash(name);
    if (std::binary_search(seen_.begin(), seen_.end(), hash)) return;
    names.push_back(std::move(name));
    hashes.push_back(hash);
  });
  std::sort(names.begin(), names.end());
  std::sort(hashes.begin(), hashes.end());
  const auto middle = seen_.insert(seen_.end(), hashes.begin(), hashes.end());
  std::inplace_merge(seen_.begin(), middle, seen_.end());
  return names;
}

}  // namespace tool
