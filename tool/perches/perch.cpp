/*
 * Reads, checks, writes and interprets the record that each perch directory holds. Whatever comes
 * from disk passes through read_record, which checks field types once so that the helpers below
 * can work on plain JSON. A record either names a process, whose liveness decides whether the
 * perch is online, or describes a live agent that has none and goes by its state. A claim lays out
 * the files first and writes the record after them. Nothing here takes the perch's lock: a caller
 * that reads a record and then rewrites it has to hold the lock across both.
 */
#include "perches/perch.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <iterator>
#include <limits>

#ifndef _WIN32
#include <sys/types.h>
#endif

#include "output.h"
#include "perches/directory_listing.h"
#include "perches/ids.h"
#include "platform/atomic_file.h"
#include "platform/process_id.h"
#include "platform/process_liveness.h"
#include "platform/regular_file.h"
#include "settings.h"

namespace tool {

namespace {

using handoff::kPidField;
using handoff::kPidStartField;
// Beyond this no system names a process (pid_t, a Windows DWORD); a record
// that says more would name another process once cut to size.
#ifdef _WIN32
constexpr std::int64_t kMaxPid = 0xFFFFFFFF;
#else
constexpr std::int64_t kMaxPid = std::numeric_limits<pid_t>::max();
#endif

// The perches directory of a home that no command has used yet: it is
// missing, in a data directory that is missing too or is a directory. (A
// data directory that is a file is an error, not an empty home.)
bool not_created_yet(const std::filesystem::path& root) {
  // The error code is ignored because the type tells enough: a status that fails for another
  // reason, such as a lack of permission, gives a type other than not_found, and the caller then
  // reports the error.
  std::error_code probe;
  if (std::filesystem::status(root, probe).type() != std::filesystem::file_type::not_found) {
    return false;
  }
  const auto home = std::filesystem::status(root.parent_path(), probe).type();
  return home == std::filesystem::file_type::not_found ||
         home == std::filesystem::file_type::directory;
}

// The fields the tool reads, and what each must hold: another process (an
// older tool, a user's editor, a hostile hand) may have written anything.
struct FieldRule {
  // `must_be` completes the message built in record_problem, as in "field 'mode' is not a string".
  std::string_view name;
  const char* must_be;
  bool (*holds)(const nlohmann::json&);
};

// The type is tested first because get() throws on a value that is not a number. An unsigned value
// too large for 64 signed bits turns negative when converted (2^63 becomes the lowest integer) and
// so fails the test for more than 0.
bool positive_pid(const nlohmann::json& value) {
  return value.is_number_integer() && value.get<std::int64_t>() > 0 &&
         value.get<std::int64_t>() <= kMaxPid;
}

// An absent field passes, but a null one does not: {"mode": null} is malformed, while {} is
// accepted. Fields not listed here are let through unchecked.
constexpr FieldRule kFieldRules[] = {
    {"vesk_id", "a string", [](const nlohmann::json& v) { return v.is_string(); }},
    {"started", "a string", [](const nlohmann::json& v) { return v.is_string(); }},
    {"mode", "a string", [](const nlohmann::json& v) { return v.is_string(); }},
    {handoff::kStateField, "a string", [](const nlohmann::json& v) { return v.is_string(); }},
    {"session_id", "a string", [](const nlohmann::json& v) { return v.is_string(); }},
    {kPidField, "a process id", positive_pid},
    {kPidStartField, "a non-negative integer",
     [](const nlohmann::json& v) { return v.is_number_unsigned(); }},
    {"project_history", "an array", [](const nlohmann::json& v) { return v.is_array(); }},
    {kAgentField, "a string", [](const nlohmann::json& v) { return v.is_string(); }},
};

// Why `record` cannot be a perch's record, or nullopt.
std::optional<std::string> record_problem(const nlohmann::json& record) {
  // Needed before the loop: find() on an array returns end(), so `[]` would otherwise pass every
  // rule.
  if (!record.is_object()) return "not a JSON object";
  for (const FieldRule& rule : kFieldRules) {
    const auto it = record.find(rule.name);
    if (it != record.end() && !rule.holds(*it)) {
      return "field '" + std::string(rule.name) + "' is not " + rule.must_be;
    }
  }
  return std::nullopt;
}

}  // namespace

RecordRead read_record(const std::filesystem::path& dir) {
  JsonFileRead file = read_json_file(dir / kRecordFileName, kRecordLimits);
  RecordRead read;
  if (file.status == JsonFileRead::Status::missing) return read;
  if (file.status == JsonFileRead::Status::ok) {
    // A record that parses but breaks a field rule is turned into a rejection, so callers see one
    // malformed state for bad JSON and bad fields alike.
    if (auto problem = record_problem(file.value)) {
      file.status = JsonFileRead::Status::rejected;
      file.problem = std::move(*problem);
    }
  }
  if (file.status == JsonFileRead::Status::rejected) {
    read.state = RecordRead::State::malformed;
    read.problem = "malformed " + std::string(kRecordFileName) + ": " + file.problem;
    // The raw bytes go along with the problem so that a caller can set them aside with
    // keep_corrupt_record.
    read.bytes = std::move(file.bytes);
    return read;
  }
  read.state = RecordRead::State::ok;
  read.record = std::move(file.value);
  return read;
}

// Walks down from the data directory one component at a time: for HOME/a/b it looks at HOME/a,
// then at HOME/a/b. The data directory itself is not examined, and a component that does not exist
// yet is no problem. `dir` has to lie below the data directory.
std::optional<std::string> link_problem(const std::filesystem::path& dir) {
  const std::filesystem::path root = kiv_home();
  std::filesystem::path at = root;
  for (const std::filesystem::path& part : dir.lexically_relative(root)) {
    at /= part;
    std::error_code error;
    // symlink_status looks at the entry itself; status would follow the link and report its
    // target's type.
    if (std::filesystem::symlink_status(at, error).type() == std::filesystem::file_type::symlink) {
      return printable_path(at) +
             " is a symbolic link; the tool follows no link out of its data directory";
    }
  }
  return std::nullopt;
}

bool lay_out_perch_files(const std::filesystem::path& dir, bool reset_inbox, std::string& error) {
  const std::filesystem::path inbox = dir / kInboxDirName;
  std::error_code fs_error;
  if (reset_inbox) std::filesystem::remove_all(inbox, fs_error);
  // Creates `dir` as well when it is missing, which the ready file below relies on. An inbox that
  // already exists is no error and keeps its messages.
  std::filesystem::create_directories(inbox, fs_error);
  if (fs_error) {
    error = "cannot create " + printable_path(inbox) + ": " + fs_error.message();
    return false;
  }
  if (const std::error_code failure = platform::create_file_if_absent(dir / kReadyFileName)) {
    error = "cannot create " + printable_path(dir / kReadyFileName) + ": " + failure.message();
    return false;
  }
  return true;
}

bool write_record(const std::filesystem::path& dir, const nlohmann::json& record,
                  std::string& error) {
  const std::filesystem::path path = dir / kRecordFileName;
  // Replaced in one step, so a reader without the lock finds the old record or the new one, not
  // half of each.
  if (const std::error_code failure = platform::replace_file_atomically(path, record.dump())) {
    error = "cannot write " + printable_path(path) + ": " + failure.message();
    return false;
  }
  return true;
}

// Keeps the bytes exactly as they were read, with no parsing. There is one such file per perch, so
// a later corrupt record replaces an earlier one.
bool keep_corrupt_record(const std::filesystem::path& dir, const std::string& bytes,
                         std::string& error) {
  const std::filesystem::path path = dir / kCorruptRecordFileName;
  if (const std::error_code failure = platform::replace_file_atomically(path, bytes)) {
    error = "cannot write " + printable_path(path) + ": " + failure.message();
    return false;
  }
  return true;
}

// A field of the wrong type counts as absent, so callers get `otherwise` and no exception.
std::string text_field(const nlohmann::json& record, std::string_view name,
                       std::string_view otherwise) {
  const auto it = record.find(name);
  if (it == record.end() || !it->is_string()) return std::string(otherwise);
  return it->get<std::string>();
}

std::optional<std::int64_t> record_pid(const nlohmann::json& record) {
  const auto it = record.find(kPidField);
  if (it == record.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

void name_own_process(nlohmann::json& record) {
  const std::int64_t pid = platform::current_process_id();
  record[kPidField] = pid;
  // Systems reuse process ids; the start time lets record_process_running tell this process from a
  // later one with the same id.
  if (const auto started = platform::process_start_time(pid)) record[kPidStartField] = *started;
}

void drop_process(nlohmann::json& record) {
  record.erase(kPidField);
  record.erase(kPidStartField);
}

bool names_own_process(const nlohmann::json& record) {
  // A record without a process id gives nullopt, which equals no id, so an agent's record is not
  // taken for this process's own.
  return record_pid(record) == platform::current_process_id();
}

bool record_process_running(const nlohmann::json& record) {
  const auto pid = record_pid(record);
  if (!pid || !platform::process_alive(*pid)) return false;
  const auto recorded = record.find(kPidStartField);
  if (recorded == record.end() || !recorded->is_number_unsigned()) return true;  // pid only
  const auto started = platform::process_start_time(*pid);
  // If the record says id 500 started at 1000 and the process now running as 500 started at 2000,
  // the id was reused and the recorded process is gone. When the system gives no start time, the
  // process counts as running, so a perch is not taken from a holder that may be alive.
  return !started || *started == recorded->get<std::uint64_t>();
}

bool record_online(const nlohmann::json& record) {
  // A process id outranks the state: a record that says "live" but names a process that has ended
  // is offline.
  if (record_pid(record)) return record_process_running(record);
  // A live agent has no process of its own here: it is online until stopped.
  return text_field(record, "state") == "live";
}

std::optional<std::string> carried_agent(const nlohmann::json& record) {
  // A listener's record carries its agent in this field, whether live or stopped, and the value is
  // passed on as it is. Only a record without the field is judged by its own mode and state.
  if (record.contains(kAgentField)) return text_field(record, kAgentField);
  if (!record_pid(record) && text_field(record, "mode") == "live" &&
      text_field(record, "state") == "live") {
    return std::string(kAgentLive);
  }
  return std::nullopt;
}

nlohmann::json agent_record_from(nlohmann::json listener_record) {
  // Read before the field is erased below. Any value other than kAgentLive, a stopped agent's
  // included, gives "offline".
  const bool live = text_field(listener_record, kAgentField) == kAgentLive;
  listener_record["mode"] = "live";
  listener_record["state"] = live ? "live" : "offline";
  listener_record.erase(kAgentField);
  drop_process(listener_record);
  return listener_record;
}

bool scan_perches(std::vector<Perch>& perches, std::string& error) {
  perches.clear();
  const std::filesystem::path root = perches_dir();
  std::error_code list_error;
  const std::vector<std::filesystem::path> dirs = list_directory(root, list_error);
  // A home not used yet is no failure: the result is true with no perches.
  if (list_error && !not_created_yet(root)) {
    error = "cannot read " + printable_path(root) + ": " + list_error.message();
    return false;
  }
  for (const std::filesystem::path& dir : dirs) {
    std::error_code kind_error;
    // Passes over plain files, such as the lock files beside the perches, and entries whose kind
    // cannot be read.
    if (!std::filesystem::is_directory(dir, kind_error)) continue;
    const std::string id = dir.filename().string();
    // A name no id can have was not made by a tool; shown as it is, it
    // could pass for lines of other perches.
    if (const auto reason = invalid_id_reason(id)) {
      std::cerr << "skipping perch " << printable(id) << ": " << *reason << '\n';
      continue;
    }
    RecordRead read = read_record(dir);
    if (read.state == RecordRead::State::malformed) {
      std::cerr << "skipping perch " << printable(id) << ": " << read.problem << '\n';
    }
    // A directory without a record is left out silently; only a malformed one was reported above.
    if (read.state != RecordRead::State::ok) continue;
    perches.push_back({id, dir, std::move(read.record)});
  }
  // Directory order is unspecified, so sorting keeps the output stable.
  std::sort(perches.begin(), perches.end(),
            [](const Perch& a, const Perch& b) { return a.id < b.id; });
  return true;
}

std::size_t pending_count(const std::filesystem::path& dir) {
  std::error_code error;
  std::size_t count = 0;
  for (const std::filesystem::path& entry : list_directory(dir / kInboxDirName, error)) {
    std::error_code kind_error;
    // Subdirectories, and entries whose kind cannot be read, do not count as messages.
    if (std::filesystem::is_regular_file(entry, kind_error)) ++count;
  }
  return count;
}

std::string utc_timestamp() {
  // Fractions of a second are dropped. Splitting off whole days leaves the time of day: 90061
  // seconds after the epoch is day 1 with 3661 left over, giving 1970-01-02T01:01:01Z.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day ymd(day);
  const std::chrono::hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace tool
