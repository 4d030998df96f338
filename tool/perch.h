// Perches: a listener's or agent's directory under the perches directory,
// with its inbox, its ready marker and its record (info.json).
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

inline constexpr std::string_view kRecordFileName = "info.json";
inline constexpr std::string_view kInboxDirName = "inbox";
inline constexpr std::string_view kReadyFileName = "ready";

struct Perch {
  std::string id;
  std::filesystem::path dir;
  nlohmann::json record;  // an object
};

// The record's process, when it names one.
std::optional<std::int64_t> record_pid(const nlohmann::json& record);

// Online: the record names a process that is running, or, naming none, is a
// live agent that has not been stopped.
bool record_online(const nlohmann::json& record);

// Reads dir/info.json; nullopt with `error` set when it is missing or not a
// JSON object.
std::optional<nlohmann::json> read_record(const std::filesystem::path& dir, std::string& error);

// Writes dir/info.json through a temporary file and a rename, so that a
// reader never sees half a record.
bool write_record(const std::filesystem::path& dir, const nlohmann::json& record,
                  std::string& error);

// Every perch under the perches directory that has a record, by id; a
// record that cannot be read is reported on stderr and skipped.
std::vector<Perch> scan_perches();

// Files waiting in a perch's inbox.
std::size_t pending_count(const std::filesystem::path& dir);

// "2026-12-17T00:00:00Z" for now.
std::string utc_timestamp();

}  // namespace tool
