// What a waiting poll looks at four times a second: the messages that
// arrived in its inbox since it started. Whether the inbox may have changed
// since it last listed it is told by the directory's own stamp (size and
// modification time), so that the wait costs the same with a hundred
// thousand messages waiting as with none; what it has seen it remembers by
// a hash of each name, 8 bytes a message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_stamp.h"

namespace tool {

class InboxWatch {
 public:
  // Lists the inbox once: the messages waiting in it now are not new.
  explicit InboxWatch(std::filesystem::path inbox);

  // The names that came into the inbox since the last look, in name order,
  // each at most once over the watch's life (a name that leaves and comes
  // back is not new); none when the inbox's stamp says it has not changed.
  // A stamp taken so soon after the directory's last change that another
  // change could share it (a coarse clock, or whole seconds on some file
  // systems) lists it again next time.
  std::vector<std::string> arrivals();

 private:
  // Whether the inbox may have changed since the last listing; takes its
  // stamp for the next look.
  bool may_have_changed();

  std::filesystem::path inbox_;
  std::optional<platform::FileStamp> stamp_;
  bool stamp_may_hide_a_change_ = false;
  // The hashes of every name seen, sorted. Two names of one hash would hide
  // the second; among 100 000 names the odds that a new one does are about
  // 1 in 10^14.
  std::vector<std::uint64_t> seen_;
};

}  // namespace tool
