// `live start` and `live stop`. The reference tool keeps a live agent as
// records only: it starts no background process, so nothing it starts can
// outlive a caller that never stops the agent.
#include <algorithm>
#include <iostream>
#include <vector>

#include "commands/commands.h"
#include "faults/fault_actions.h"
#include "output.h"
#include "perches/ids.h"
#include "perches/perch.h"
#include "perches/perch_layout.h"
#include "perches/psyche_perch.h"
#include "settings.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// Sets the state of the record in `dir`, whose lock the caller holds. A
// missing record is left missing; a malformed one is left as it is.
bool set_state(const fs::path& dir, std::string_view state, std::string& error) {
  RecordRead read = read_record(dir);
  if (read.state != RecordRead::State::ok) {
    error = read.state == RecordRead::State::missing ? "no record in " + printable_path(dir)
                                                     : read.problem;
    return false;
  }
  read.record["state"] = state;
  return write_record(dir, read.record, error);
}

int could_not_stop(const std::string& id, const std::string& why) {
  std::cerr << "live stop: could not stop live agent " << printable(id) << ": " << why << '\n';
  return 1;
}

int no_live_agent(const std::string& id) {
  std::cerr << "live stop: no live agent '" << printable(id) << "'\n";
  return 1;
}

// Whether the agent whose perch `record` is was stopped already: its own
// record is offline, or the listener that holds its perch gives it back
// stopped.
bool already_stopped(const nlohmann::json& record) {
  if (record.contains(kAgentField)) return text_field(record, kAgentField) == kAgentStopped;
  return text_field(record, "mode") == "live" && text_field(record, "state") != "live";
}

// Stops the agent whose perch `record` is, in place; what it did, for the
// line that says so, or nullopt when the perch keeps no agent.
std::optional<std::string> stop_agent(nlohmann::json& record) {
  if (text_field(record, "mode") == "live" && !record.contains(kAgentField)) {
    record["state"] = "offline";
    return "";
  }
  if (!record.contains(kAgentField)) return std::nullopt;
  if (record_process_running(record)) {
    // The listener keeps the perch while it listens, and gives it back to
    // the agent stopped.
    record[kAgentField] = kAgentStopped;
    return "; process " + std::to_string(record_pid(record).value_or(0)) +
           " listens on its perch and gives it back stopped";
  }
  // The listener ended without giving the perch back: the agent's again.
  record[kAgentField] = kAgentStopped;
  record = agent_record_from(std::move(record));
  return "";
}

int stop_one(const std::string& id) {
  const fs::path dir = perches_dir() / id;
  std::error_code probe;
  if (!fs::is_directory(dir, probe)) return no_live_agent(id);
  std::string error;
  const auto lock = lock_perch(dir, error);
  if (!lock) return could_not_stop(id, error);
  RecordRead read = read_record(dir);
  if (read.state == RecordRead::State::malformed) return could_not_stop(id, read.problem);
  if (read.state == RecordRead::State::missing) return no_live_agent(id);
  if (already_stopped(read.record)) {
    std::cout << "live agent " << printable(id) << " is already stopped\n";
    return 0;
  }
  const auto stopped = stop_agent(read.record);
  if (!stopped) return no_live_agent(id);
  // Both perches' locks before either record changes: a stop that cannot
  // have the psyche perch's changes nothing.
  const fs::path psyche = nested_psyche_dir(id);
  const bool has_psyche = fs::is_directory(psyche, probe);
  const auto psyche_lock = has_psyche ? lock_perch(psyche, error) : std::nullopt;
  if (has_psyche && !psyche_lock) return could_not_stop(id, error);
  if (has_psyche) {
    std::string psyche_error;
    set_state(psyche, "offline", psyche_error);  // a missing record is no error
  }
  if (!write_record(dir, read.record, error)) return could_not_stop(id, error);
  std::cout << "stopped live agent " << printable(id) << *stopped << '\n';
  return 0;
}

// Every step of a start but the last: relocating a legacy psyche perch and
// laying out the psyche perch. Nothing of it marks the agent as live.
bool prepare_start(const cli::live::Start& options, PsycheSetup& psyche, std::string& error) {
  const nlohmann::json record = {{"vesk_id", options.id + "-psyche"},
                                 {"started", utc_timestamp()},
                                 {"mode", "poll"},
                                 {"state", "psyche"}};
  std::string report;
  const bool prepared = psyche.prepare(options.id, record, report, error);
  if (!report.empty()) std::cerr << "live start: " << report << '\n';
  return prepared;
}

// The process that holds the perch of `read`, when one is running.
std::optional<std::int64_t> running_holder(const RecordRead& read) {
  if (read.state != RecordRead::State::ok || !record_process_running(read.record))
    return std::nullopt;
  return record_pid(read.record);
}

// The agent's record as a start leaves it: the one there, live again, or a
// new one.
nlohmann::json live_agent_record(const cli::live::Start& options, RecordRead existing) {
  if (existing.state == RecordRead::State::ok) {
    // A perch a poll used names its mode `listen`, and the poll's process
    // has gone (a running one refuses the start): it is an agent's now.
    existing.record["mode"] = "live";
    existing.record["state"] = "live";
    existing.record.erase(kAgentField);
    drop_process(existing.record);
    return std::move(existing.record);
  }
  nlohmann::json agent = {{"vesk_id", options.id},
                          {"started", utc_timestamp()},
                          {"mode", "live"},
                          {"state", "live"},
                          {"pulse_psyche", options.pulse_psyche}};
  if (options.period) agent["period"] = *options.period;
  return agent;
}

}  // namespace

// All or nothing: the agent's record says live only once every other step
// has succeeded; a start that fails removes the agent's perch if it made it.
int run_live_start(const cli::live::Start& options, const Invocation& run) {
  if (auto reason = invalid_id_reason(options.id)) {
    std::cerr << "live start: invalid id '" << printable(options.id) << "': " << *reason << '\n';
    return 2;
  }
  const fs::path dir = perches_dir() / options.id;
  if (auto problem = link_problem(dir)) {
    std::cerr << "live start: " << *problem << '\n';
    return 1;
  }
  std::error_code fs_error;
  fs::create_directories(dir.parent_path(), fs_error);
  if (fs_error) {
    std::cerr << "live start: cannot create " << printable_path(dir.parent_path()) << ": "
              << fs_error.message() << '\n';
    return 1;
  }
  std::string error;
  {
    const auto lock = lock_perch(dir, error);
    if (!lock) {
      std::cerr << "live start: " << error << '\n';
      return 1;
    }
    // Decided under the lock: a poll that claimed the perch while this
    // start waited made it, and its record and messages are not this
    // start's to remove.
    const bool made_perch = !fs::exists(fs::symlink_status(dir, fs_error));
    fs::create_directories(dir, fs_error);
    if (fs_error) {
      std::cerr << "live start: cannot create " << printable_path(dir) << ": " << fs_error.message()
                << '\n';
      return 1;
    }
    RecordRead existing = read_record(dir);
    if (existing.state == RecordRead::State::malformed) error = existing.problem;
    if (const auto holder = running_holder(existing)) {
      error = "perch " + printable(options.id) + " is held by process " + std::to_string(*holder);
    }
    const bool started = error.empty() && prepare_start(options, run.tool.psyche, error) &&
                         lay_out_perch(dir, nullptr, error) &&
                         write_record(dir, live_agent_record(options, std::move(existing)), error);
    if (!started) {
      if (!error.empty()) std::cerr << "live start: " << error << '\n';
      // Still under the lock: a poll of this id waits for it, then finds
      // either the whole perch or none.
      if (made_perch) fs::remove_all(dir, fs_error);
      return 1;
    }
  }
  if (run.tool.behaviour.live_start_leaves_daemon) faults::leave_daemon(options.id);
  std::cout << "started live agent " << printable(options.id) << '\n';
  return 0;
}

int run_live_stop(const cli::live::Stop& options, const Invocation&) {
  if (!options.id && !options.all) {
    std::cerr << "live stop: name an agent or pass --all\n";
    return 2;
  }
  int status = 0;
  if (options.id) {
    if (auto reason = invalid_id_reason(*options.id)) {
      std::cerr << "live stop: invalid id '" << printable(*options.id) << "': " << *reason << '\n';
      return 2;
    }
    status = stop_one(*options.id);
  }
  if (options.all) {
    std::vector<Perch> perches;
    std::string error;
    if (!scan_perches(perches, error)) {
      std::cerr << "live stop: " << error << '\n';
      return 1;
    }
    // Agents that are live, also those whose perch a listener holds.
    for (const Perch& perch : perches) {
      if (text_field(perch.record, "state") != "live" &&
          carried_agent(perch.record) != std::string(kAgentLive))
        continue;
      if (options.id && perch.id == *options.id) continue;
      status = std::max(status, stop_one(perch.id));
    }
  }
  return status;
}

}  // namespace tool
