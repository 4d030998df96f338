#include "perches/listener_registration.h"

#include "perches/perch.h"
#include "perches/perch_lock.h"

namespace tool {

std::optional<ListenerRegistration> ListenerRegistration::claim(
    const std::filesystem::path& dir, nlohmann::json record, std::optional<nlohmann::json> previous,
    bool reset_inbox, std::string& error, const std::function<void()>& before_record) {
  if (previous && !names_own_process(*previous)) {
    // A listener that ended without giving the perch back (killed) leaves
    // the agent it held in its record: the agent's again.
    if (previous->contains(kAgentField) && !record_process_running(*previous)) {
      previous = agent_record_from(std::move(*previous));
    }
    // The agent whose perch this is, carried while this process holds it,
    // so that `live stop` can stop it meanwhile.
    if (record_online(*previous)) {
      if (const auto agent = carried_agent(*previous)) record[kAgentField] = *agent;
    }
  }
  if (!lay_out_perch_files(dir, reset_inbox, error)) return std::nullopt;
  if (before_record) before_record();
  if (!write_record(dir, record, error)) return std::nullopt;
  return ListenerRegistration(dir, std::move(record), std::move(previous));
}

ListenerRegistration::ListenerRegistration(ListenerRegistration&& other) noexcept
    : dir_(std::move(other.dir_)),
      record_(std::move(other.record_)),
      previous_(std::move(other.previous_)),
      give_back_lock_(std::move(other.give_back_lock_)) {
  other.dir_.clear();
}

ListenerRegistration::~ListenerRegistration() {
  if (dir_.empty()) return;
  // A holder that never lets go (not a tool: they hold it for a moment)
  // does not keep this process from ending (kLockPatience); the record then
  // names a process that has gone, which refuses no one.
  std::error_code lock_error;
  const std::shared_ptr<void> other_lock = give_back_lock_ ? give_back_lock_(dir_) : nullptr;
  const auto lock = other_lock ? std::nullopt : PerchLock::acquire(dir_, lock_error);
  if (!lock && !other_lock) return;  // the perch is gone, or its lock is held for good
  RecordRead current = read_record(dir_);
  // Someone else took the perch over meanwhile: it is theirs now.
  if (current.state != RecordRead::State::ok || !names_own_process(current.record)) return;
  std::string error;
  if (previous_ && !names_own_process(*previous_) && record_online(*previous_)) {
    nlohmann::json back = *previous_;
    // `live stop` stopped the agent while this process held its perch.
    if (text_field(current.record, kAgentField) == kAgentStopped) {
      if (record_pid(back)) {
        back[kAgentField] = kAgentStopped;  // a chain root, which gives it back in turn
      } else {
        back["state"] = "offline";
      }
    }
    write_record(dir_, back, error);
    return;
  }
  // The chain root that held the agent's perch before has gone: the agent
  // gets it back directly.
  if (current.record.contains(kAgentField)) {
    write_record(dir_, agent_record_from(std::move(current.record)), error);
    return;
  }
  nlohmann::json offline = record_;
  drop_process(offline);
  offline["state"] = "offline";
  write_record(dir_, offline, error);
}

}  // namespace tool
