// The actions of the deliberate faults in a poll's claim on its perch.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

namespace tool {

// Whether the process the record names still exists in the process table,
// ended or not: a zombie that its parent has not reaped yet counts (POSIX;
// false on Windows).
bool holder_not_reaped(const nlohmann::json& record);

// Writes the record of perch `dir` again over itself, in place: the file is
// truncated, then written, so a reader in between finds it empty.
void rewrite_record_in_place(const std::filesystem::path& dir);

}  // namespace tool
