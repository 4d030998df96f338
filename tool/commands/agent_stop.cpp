#include "commands/agent_stop.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "output.h"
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

}  // namespace

int could_not_stop(const std::string& id, const std::string& why) {
  std::cerr << "live stop: could not stop live agent " << printable(id) << ": " << why << '\n';
  return 1;
}

int RecordAgentStop::stop(const std::string& id) {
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

}  // namespace tool
