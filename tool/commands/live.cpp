// `live start` and `live stop`. The reference tool keeps a live agent as
// records only: it starts no background process, so nothing it starts can
// outlive a caller that never stops the agent.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <vector>

#include "commands.h"
#include "daemon.h"
#include "environment.h"
#include "faults.h"
#include "ids.h"
#include "perch.h"
#include "psyche_relocation.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// Inbox, ready marker and, unless one is there already, `record` (none for
// a null `record`).
bool lay_out_perch(const fs::path& dir, const nlohmann::json* record, std::string& error) {
  std::error_code fs_error;
  fs::create_directories(dir / kInboxDirName, fs_error);
  if (fs_error) {
    error = "cannot create " + (dir / kInboxDirName).string() + ": " + fs_error.message();
    return false;
  }
  if (!fs::exists(dir / kReadyFileName, fs_error)) {
    std::ofstream ready(dir / kReadyFileName, std::ios::binary);
    if (!ready) {
      error = "cannot create " + (dir / kReadyFileName).string();
      return false;
    }
  }
  if (!record || fs::exists(dir / kRecordFileName, fs_error)) return true;
  return write_record(dir, *record, error);
}

bool set_state(const fs::path& dir, std::string_view state, std::string& error) {
  auto record = read_record(dir, error);
  if (!record) return false;
  (*record)["state"] = state;
  return write_record(dir, *record, error);
}

int stop_one(const std::string& id) {
  const fs::path dir = perches_dir() / id;
  std::string error;
  auto record = read_record(dir, error);
  if (!record || record->value("mode", std::string()) != "live") {
    std::cerr << "live stop: no live agent '" << id << "'\n";
    return 1;
  }
  if (!set_state(dir, "offline", error)) {
    std::cerr << "live stop: " << id << ": " << error << '\n';
    return 1;
  }
  std::string psyche_error;
  set_state(nested_psyche_dir(id), "offline", psyche_error);  // a missing psyche is no error
  std::cout << "stopped live agent " << id << '\n';
  return 0;
}

}  // namespace

int run_live_start(const LiveStartOptions& options) {
  if (auto reason = invalid_id_reason(options.id)) {
    std::cerr << "live start: invalid id '" << options.id << "': " << *reason << '\n';
    return 2;
  }
  std::error_code probe;
  const bool had_flat_psyche = fs::is_directory(flat_psyche_dir(options.id), probe);
  std::string report;
  const bool relocated = relocate_flat_psyche(options.id, report);
  if (!report.empty()) std::cerr << "live start: " << report << '\n';
  if (!relocated) return 1;

  const std::string started = utc_timestamp();
  nlohmann::json agent = {{"vesk_id", options.id},
                          {"started", started},
                          {"mode", "live"},
                          {"state", "live"},
                          {"pulse_psyche", options.pulse_psyche}};
  if (options.period) agent["period"] = *options.period;
  const std::string psyche_id = options.id + "-psyche";
  const nlohmann::json psyche = {
      {"vesk_id", psyche_id}, {"started", started}, {"mode", "poll"}, {"state", "psyche"}};

  // Deliberate faults lay the psyche perch out in the wrong places, or lose
  // the record of a relocated one.
  std::vector<fs::path> psyche_dirs = {nested_psyche_dir(options.id)};
  if (fault_is(Fault::psyche_ready_only_flat)) psyche_dirs = {flat_psyche_dir(options.id)};
  if (fault_is(Fault::psyche_perch_in_both_places)) {
    psyche_dirs.push_back(flat_psyche_dir(options.id));
  }
  const bool drop_record = had_flat_psyche && fault_is(Fault::relocation_drops_record);

  std::string error;
  const fs::path dir = perches_dir() / options.id;
  bool laid_out = lay_out_perch(dir, &agent, error) && set_state(dir, "live", error);
  for (const fs::path& psyche_dir : psyche_dirs) {
    laid_out = laid_out && lay_out_perch(psyche_dir, drop_record ? nullptr : &psyche, error);
  }
  if (!laid_out) {
    std::cerr << "live start: " << error << '\n';
    return 1;
  }
  // Deliberate fault: a background process that outlives the command.
  if (fault_is(Fault::live_start_leaves_daemon)) leave_daemon(options.id);
  std::cout << "started live agent " << options.id << '\n';
  return 0;
}

int run_live_stop(const LiveStopOptions& options) {
  if (!options.id && !options.all) {
    std::cerr << "live stop: name an agent or pass --all\n";
    return 2;
  }
  int status = 0;
  if (options.id) {
    if (auto reason = invalid_id_reason(*options.id)) {
      std::cerr << "live stop: invalid id '" << *options.id << "': " << *reason << '\n';
      return 2;
    }
    status = stop_one(*options.id);
  }
  if (options.all) {
    for (const Perch& perch : scan_perches()) {
      if (perch.record.value("state", std::string()) != "live") continue;
      if (options.id && perch.id == *options.id) continue;
      status = std::max(status, stop_one(perch.id));
    }
  }
  return status;
}

}  // namespace tool
