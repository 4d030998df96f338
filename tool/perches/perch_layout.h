// Laying out a perch that `live start` keeps: its inbox, its ready marker
// and its record, under its lock.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "perches/perch_lock.h"

namespace tool {

// The perch's lock, or nullopt with `error` saying why: also when the
// perch lies behind a symbolic link (link_problem). With `keep_waiting`, as
// long as it says (PerchLock::acquire).
std::optional<PerchLock> lock_perch(const std::filesystem::path& dir, std::string& error,
                                    const std::function<bool()>& keep_waiting = {});

// Inbox, ready marker and, unless one is there already, `record` (none for
// a null `record`). The caller holds the perch's lock.
bool lay_out_perch(const std::filesystem::path& dir, const nlohmann::json* record,
                   std::string& error);

// The same under the perch's lock, its parent directory created first.
bool lay_out_locked_perch(const std::filesystem::path& dir, const nlohmann::json* record,
                          std::string& error);

}  // namespace tool
