/*
 * Stores perch records as JSON files and answers questions about them. scan_perches passes each
 * subdirectory of the perches directory to read_record and keeps the objects that parse.
 * record_online asks record_pid for a process first and falls back on the state field. Nothing is
 * cached between calls, so a result is a snapshot that other processes may outdate.
 */
#include "perch.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>

#include "directory_listing.h"
#include "environment.h"
#include "process_alive.h"

namespace tool {

std::optional<std::int64_t> record_pid(const nlohmann::json& record) {
  const auto it = record.find("pid");
  // A pid of another type, such as "12" or 12.0, counts as no pid, so record_online then decides
  // by the state field.
  if (it == record.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

bool record_online(const nlohmann::json& record) {
  if (const auto pid = record_pid(record)) return process_alive(*pid);
  // A live agent has no process of its own here: it is online until stopped.
  return record.value("state", std::string()) == "live";
}

std::optional<nlohmann::json> read_record(const std::filesystem::path& dir, std::string& error) {
  std::ifstream in(dir / kRecordFileName, std::ios::binary);
  if (!in) {
    error = "no readable " + std::string(kRecordFileName);
    return std::nullopt;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto record = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a parse failure yields a discarded value, which is not an object: an
  // empty file, cut-off text and a valid [1] all end here.
  if (!record.is_object()) {
    error = "malformed " + std::string(kRecordFileName) + " (not a JSON object)";
    return std::nullopt;
  }
  return record;
}

bool write_record(const std::filesystem::path& dir, const nlohmann::json& record,
                  std::string& error) {
  const std::filesystem::path final_path = dir / kRecordFileName;
  std::filesystem::path temporary = final_path;
  // Appending gives info.json.tmp in the same directory, so the rename stays within one file
  // system.
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << record.dump();
    // Buffered bytes may fail only at this point, on a full disk for instance; returning before
    // the rename keeps the previous record.
    if (!out.flush()) {
      error = "cannot write " + temporary.string();
      return false;
    }
  }
  std::error_code rename_error;
  std::filesystem::rename(temporary, final_path, rename_error);
  if (rename_error) {
    error = "cannot replace " + final_path.string() + ": " + rename_error.message();
    return false;
  }
  return true;
}

std::vector<Perch> scan_perches() {
  std::vector<Perch> perches;
  std::error_code error;
  for (const std::filesystem::path& dir : list_directory(perches_dir(), error)) {
    std::error_code kind_error;
    // Passes over the ID.lock files that lie beside the perch directories.
    if (!std::filesystem::is_directory(dir, kind_error)) continue;
    std::string problem;
    auto record = read_record(dir, problem);
    const std::string id = dir.filename().string();
    if (!record) {
      // A directory without a record is skipped silently; only a record that exists but cannot be
      // used is reported.
      if (std::filesystem::exists(dir / kRecordFileName, kind_error)) {
        std::cerr << "skipping perch " << id << ": " << problem << '\n';
      }
      continue;
    }
    perches.push_back({id, dir, std::move(*record)});
  }
  // Directory iteration has no specified order, so sorting makes the result repeatable.
  std::sort(perches.begin(), perches.end(),
            [](const Perch& a, const Perch& b) { return a.id < b.id; });
  return perches;
}

std::size_t pending_count(const std::filesystem::path& dir) {
  std::error_code error;
  std::size_t count = 0;
  // A missing inbox lists as empty and so counts as 0.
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
  // The time since midnight UTC splits into fields: 3661 seconds become 01:01:01.
  const std::chrono::hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace tool
