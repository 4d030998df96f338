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

#include "handoff/contract.h"
#include "perches/bounded_json.h"

namespace tool {

inline constexpr std::string_view kRecordFileName = handoff::kRecordFileName;
inline constexpr std::string_view kCorruptRecordFileName = "info.json.corrupt";
inline constexpr std::string_view kInboxDirName = handoff::kInboxDirName;
inline constexpr std::string_view kReadyFileName = "ready";

// A record is a few hundred bytes; these bound what a damaged or hostile
// one can cost.
inline constexpr JsonLimits kRecordLimits{1024 * 1024, 64};

struct Perch {
  std::string id;
  std::filesystem::path dir;
  nlohmann::json record;  // an object
};

struct RecordRead {
  enum class State { missing, ok, malformed };
  State state = State::missing;
  nlohmann::json record;  // an object, when ok
  std::string problem;    // "malformed info.json: ...", when malformed
  std::string bytes;      // the file's bytes as read, when malformed
};

RecordRead read_record(const std::filesystem::path& dir);

// Why the tool must not write in perch directory `dir`, or nullopt: it, or a
// directory between KIV_HOME and it, is a symbolic link, which could lead
// the tool's writes out of its data directory.
std::optional<std::string> link_problem(const std::filesystem::path& dir);

// Creates what a perch holds besides its record where it is missing: the
// inbox (emptied first when `reset_inbox`) and the ready marker. The caller
// holds the perch's lock. False with `error` saying why.
bool lay_out_perch_files(const std::filesystem::path& dir, bool reset_inbox, std::string& error);

// Replaces dir/info.json atomically; false with `error` saying why.
bool write_record(const std::filesystem::path& dir, const nlohmann::json& record,
                  std::string& error);

// Keeps the bytes of a malformed record as info.json.corrupt.
bool keep_corrupt_record(const std::filesystem::path& dir, const std::string& bytes,
                         std::string& error);

// The string field `name` of a record, or `otherwise` when it holds none.
std::string text_field(const nlohmann::json& record, std::string_view name,
                       std::string_view otherwise = {});

// The record's process, when it names one.
std::optional<std::int64_t> record_pid(const nlohmann::json& record);

// This process, as a record names it: its pid and, where the system tells,
// when it started.
void name_own_process(nlohmann::json& record);

// Takes the process out of a record whose process is done with the perch.
void drop_process(nlohmann::json& record);

// Whether the record names this very process.
bool names_own_process(const nlohmann::json& record);

// Whether the process the record names is running. A record that also
// gives the start time names only the process that started then, not a
// later one that reused the pid.
bool record_process_running(const nlohmann::json& record);

// Online: the record names a running process, or, naming none, is a live
// agent that has not been stopped.
bool record_online(const nlohmann::json& record);

// A live agent's perch may be held by a listener (a poll) for a while; the
// listener's record then carries the agent's state in this field, "live"
// or, once `live stop` stopped it, "stopped", and the listener gives the
// perch back to the agent in that state.
inline constexpr std::string_view kAgentField = "agent";
inline constexpr std::string_view kAgentLive = "live";
inline constexpr std::string_view kAgentStopped = "stopped";

// The state of the agent whose perch `record` is: the listener's `agent`
// field, or a live agent's own record (mode `live`, state `live`, no
// process); nullopt when the perch keeps no agent that is live or stopped
// while held.
std::optional<std::string> carried_agent(const nlohmann::json& record);

// The agent's own record again, from the record of a listener that held
// its perch: mode `live`, state `live` unless the agent was stopped meanwhile
// (`offline`), no process.
nlohmann::json agent_record_from(nlohmann::json listener_record);

// Every perch under the perches directory that has a record, by id; a
// record that cannot be read is reported on stderr and skipped. False with
// `error` set when the perches directory exists but cannot be listed.
bool scan_perches(std::vector<Perch>& perches, std::string& error);

// Files waiting in a perch's inbox.
std::size_t pending_count(const std::filesystem::path& dir);

// "2026-12-17T00:00:00Z" for now.
std::string utc_timestamp();

}  // namespace tool
