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

int run_live_stop(const cli::live::Stop& options, const Invocation& run) {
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
    status = run.tool.agents.stop(*options.id);
  }
  if (options.all) {
    std::vector<Perch> perches;
    std::string error;
    if (!run.tool.perches.scan(perches, error)) {
      std::cerr << "live stop: " << error << '\n';
      return 1;
    }
    // Agents that are live, also those whose perch a listener holds.
    for (const Perch& perch : perches) {
      if (text_field(perch.record, "state") != "live" &&
          carried_agent(perch.record) != std::string(kAgentLive))
        continue;
      if (options.id && perch.id == *options.id) continue;
      status = std::max(status, run.tool.agents.stop(perch.id));
    }
  }
  return status;
}

}  // namespace tool
