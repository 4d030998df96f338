#include "perches/perch.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <iterator>

#include "perches/directory_listing.h"
#include "platform/atomic_file.h"
#include "platform/process_id.h"
#include "platform/process_liveness.h"
#include "settings.h"

namespace tool {

namespace {

constexpr std::string_view kPidField = "pid";
constexpr std::string_view kPidStartField = "pid_start";

// The perches directory of a home that no command has used yet: it is
// missing, in a data directory that is missing too or is a directory. (A
// data directory that is a file is an error, not an empty home.)
bool not_created_yet(const std::filesystem::path& root) {
  std::error_code probe;
  if (std::filesystem::status(root, probe).type() != std::filesystem::file_type::not_found) {
    return false;
  }
  const auto home = std::filesystem::status(root.parent_path(), probe).type();
  return home == std::filesystem::file_type::not_found ||
         home == std::filesystem::file_type::directory;
}

}  // namespace

RecordRead read_record(const std::filesystem::path& dir) {
  JsonFileRead file = read_json_file(dir / kRecordFileName, kRecordLimits);
  RecordRead read;
  if (file.status == JsonFileRead::Status::missing) return read;
  if (file.status == JsonFileRead::Status::ok && !file.value.is_object()) {
    file.status = JsonFileRead::Status::rejected;
    file.problem = "not a JSON object";
  }
  if (file.status == JsonFileRead::Status::rejected) {
    read.state = RecordRead::State::malformed;
    read.problem = "malformed " + std::string(kRecordFileName) + ": " + file.problem;
    read.bytes = std::move(file.bytes);
    return read;
  }
  read.state = RecordRead::State::ok;
  read.record = std::move(file.value);
  return read;
}

bool write_record(const std::filesystem::path& dir, const nlohmann::json& record,
                  std::string& error) {
  const std::filesystem::path path = dir / kRecordFileName;
  if (const std::error_code failure = platform::replace_file_atomically(path, record.dump())) {
    error = "cannot write " + path.string() + ": " + failure.message();
    return false;
  }
  return true;
}

bool keep_corrupt_record(const std::filesystem::path& dir, const std::string& bytes,
                         std::string& error) {
  const std::filesystem::path path = dir / kCorruptRecordFileName;
  if (const std::error_code failure = platform::replace_file_atomically(path, bytes)) {
    error = "cannot write " + path.string() + ": " + failure.message();
    return false;
  }
  return true;
}

std::optional<std::int64_t> record_pid(const nlohmann::json& record) {
  const auto it = record.find(kPidField);
  if (it == record.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

void name_own_process(nlohmann::json& record) {
  const std::int64_t pid = platform::current_process_id();
  record[kPidField] = pid;
  if (const auto started = platform::process_start_time(pid)) record[kPidStartField] = *started;
}

void drop_process(nlohmann::json& record) {
  record.erase(kPidField);
  record.erase(kPidStartField);
}

bool names_own_process(const nlohmann::json& record) {
  return record_pid(record) == platform::current_process_id();
}

bool record_process_running(const nlohmann::json& record) {
  const auto pid = record_pid(record);
  if (!pid || !platform::process_alive(*pid)) return false;
  const auto recorded = record.find(kPidStartField);
  if (recorded == record.end() || !recorded->is_number_unsigned()) return true;  // pid only
  const auto started = platform::process_start_time(*pid);
  return !started || *started == recorded->get<std::uint64_t>();
}

bool record_online(const nlohmann::json& record) {
  if (record_pid(record)) return record_process_running(record);
  // A live agent has no process of its own here: it is online until stopped.
  return record.value("state", std::string()) == "live";
}

bool scan_perches(std::vector<Perch>& perches, std::string& error) {
  perches.clear();
  const std::filesystem::path root = perches_dir();
  std::error_code list_error;
  const std::vector<std::filesystem::path> dirs = list_directory(root, list_error);
  if (list_error && !not_created_yet(root)) {
    error = "cannot read " + root.string() + ": " + list_error.message();
    return false;
  }
  for (const std::filesystem::path& dir : dirs) {
    std::error_code kind_error;
    if (!std::filesystem::is_directory(dir, kind_error)) continue;
    RecordRead read = read_record(dir);
    const std::string id = dir.filename().string();
    if (read.state == RecordRead::State::malformed) {
      std::cerr << "skipping perch " << id << ": " << read.problem << '\n';
    }
    if (read.state != RecordRead::State::ok) continue;
    perches.push_back({id, dir, std::move(read.record)});
  }
  std::sort(perches.begin(), perches.end(),
            [](const Perch& a, const Perch& b) { return a.id < b.id; });
  return true;
}

std::size_t pending_count(const std::filesystem::path& dir) {
  std::error_code error;
  std::size_t count = 0;
  for (const std::filesystem::path& entry : list_directory(dir / kInboxDirName, error)) {
    std::error_code kind_error;
    if (std::filesystem::is_regular_file(entry, kind_error)) ++count;
  }
  return count;
}

std::string utc_timestamp() {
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
