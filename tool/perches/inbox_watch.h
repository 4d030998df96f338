// What a waiting poll looks at four times a second: whether its inbox may
// have changed since it last listed it, told by the directory's own stamp
// (size and modification time), so that the wait costs the same with a
// hundred thousand messages waiting as with none.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/file_stamp.h"

namespace tool {

class InboxWatch {
 public:
  explicit InboxWatch(std::filesystem::path inbox) : inbox_(std::move(inbox)) {}

  // The names in the inbox now, when it may have changed since the last
  // listing (the first time too); nullopt when its stamp says it has not.
  // A stamp taken so soon after the directory's last change that another
  // change could share it (a coarse clock, or whole seconds on some file
  // systems) lists it again next time.
  std::optional<std::set<std::string>> names_if_changed();

 private:
  std::filesystem::path inbox_;
  std::optional<platform::FileStamp> stamp_;
  bool listed_ = false;
  bool stamp_may_hide_a_change_ = false;
};

}  // namespace tool
