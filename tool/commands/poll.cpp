// `poll ID`: listen on a perch until a message arrives or the pulse interval
// passes, handing the perch on when a newer copy of the tool is installed.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <variant>
#include <vector>

#include "commands/commands.h"
#include "faults/fault_actions.h"
#include "faults/skew_actions.h"
#include "handoff/contract.h"
#include "handoff/pending_handoff.h"
#include "handoff/same_file.h"
#include "output.h"
#include "perches/ids.h"
#include "perches/inbox_watch.h"
#include "perches/listener_registration.h"
#include "perches/perch.h"
#include "perches/perch_lock.h"
#include "platform/stop_signals.h"
#include "settings.h"

namespace tool {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting poll looks for messages and for a pending handoff.
constexpr auto kWakeInterval = std::chrono::milliseconds(250);

// What every step of one poll reads.
struct PollRun {
  const cli::commands::Poll& options;
  const std::vector<std::string>& args;  // the words after the program name, for a relay
  const Collaborators& tool;
};

// A marker about this poll's perch and the copy `target`.
void mark(const PollRun& run, Marker marker, const std::filesystem::path& target) {
  const std::string path = path_text(target);
  run.tool.out.marker(marker, {.id = run.options.id, .target = path});
}

// The chain root runs the new copy as a handoff child on the same streams
// and ends with its exit code; a child that bubbles up found a still newer
// copy, which gets the perch next. Each copy runs at most once: one that
// bubbles while the manifest still names it would be run again and again.
// nullopt: no copy is pending any more, so this process goes on polling.
std::optional<int> relay(const PollRun& run, std::filesystem::path target, HandoffWatch& watch,
                         platform::StopSignals& stop) {
  std::vector<std::filesystem::path> relayed;
  const std::vector<std::string> args =
      run.tool.behaviour.setup_option_renamed ? faults::with_setup_renamed(run.args) : run.args;
  for (;;) {
    mark(run, Marker::relay, target);
    if (run.tool.behaviour.relay_gives_perch_back_first)
      faults::give_perch_back_early(perches_dir() / run.options.id);
    int exit_code = 0;
    const std::error_code error =
        run.tool.behaviour.handoff_child_switch_renamed
            ? faults::relay_with_renamed_switch(target, args, exit_code, stop)
            : run.tool.launcher.relay(target, args, exit_code, stop);
    if (error) {
      std::cerr << "poll: cannot start " << printable_path(target) << ": " << error.message()
                << '\n';
      return 1;
    }
    if (stop.received() && run.tool.behaviour.relay_exits_0_when_stopped) return 0;
    if (exit_code != handoff::HANDOFF_DEFER_EXIT_CODE || stop.received() ||
        run.tool.behaviour.relay_ends_when_copy_bubbles) {
      return run.tool.out.exit_code(Exit::relayed, exit_code);
    }
    relayed.push_back(std::move(target));
    auto next = watch.look_up();
    if (!next) return std::nullopt;
    const bool again = !run.tool.behaviour.relay_reruns_copy_that_hands_back &&
                       std::any_of(relayed.begin(), relayed.end(), [&](const auto& done) {
                         return handoff::is_same_file(*next, done);
                       });
    if (again) {
      std::cerr << "poll: " << printable_path(*next)
                << " handed the perch back while the manifest still names it; stopping the "
                   "relay\n";
      return 1;
    }
    target = std::move(*next);
  }
}

// A handoff child leaves the newer copy to its chain root.
int bubble(const PollRun& run, const std::filesystem::path& target) {
  if (run.tool.behaviour.handoff_child_never_exits) faults::hang();
  mark(run, Marker::bubble, target);
  return run.tool.out.exit_code(Exit::bubble, handoff::HANDOFF_DEFER_EXIT_CODE);
}

// A poll under a wrapper leaves the newer copy to the wrapper.
int defer(const PollRun& run, const std::filesystem::path& target) {
  mark(run, Marker::defer, target);
  return run.tool.out.exit_code(Exit::defer, handoff::UNDER_WRAPPER_DEFER_EXIT_CODE);
}

// A pulse interval beyond any run's life; also keeps the deadline arithmetic
// from overflowing for intervals near 2^64 seconds.
constexpr std::uint64_t kLongestPulseSeconds = 100ull * 365 * 24 * 3600;

std::optional<Clock::time_point> pulse_deadline(const cli::commands::Poll& options) {
  if (!options.pulse_interval) return std::nullopt;
  const auto seconds = std::min(*options.pulse_interval, kLongestPulseSeconds);
  return Clock::now() + std::chrono::seconds(seconds);
}

nlohmann::json listener_record(const cli::commands::Poll& options) {
  nlohmann::json record = {{"vesk_id", options.id},
                           {"started", utc_timestamp()},
                           {"mode", options.mode},
                           {"state", "listener"}};
  name_own_process(record);
  if (options.session_id) record["session_id"] = *options.session_id;
  return record;
}

// The process that holds the perch, when it is another running one.
std::optional<std::int64_t> other_holder(const RecordRead& read, const Liveness& liveness) {
  if (read.state != RecordRead::State::ok) return std::nullopt;
  if (names_own_process(read.record) || !liveness.runs(read.record)) return std::nullopt;
  return record_pid(read.record);
}

int report_stop(const PollRun& run, int signal) {
  run.tool.out.marker(Marker::stopped,
                      {.id = run.options.id, .detail = platform::stop_signal_name(signal)});
  return run.tool.out.exit_code(Exit::stopped, platform::stopped_exit_code(signal));
}

int refuse(const PollRun& run, std::int64_t holder) {
  const std::string pid = std::to_string(holder);
  run.tool.out.marker(Marker::duplicate, {.id = run.options.id, .detail = pid});
  return run.tool.out.exit_code(Exit::duplicate, 1);
}

struct Refused {
  std::int64_t holder;
};
using Claim = std::variant<ListenerRegistration, Refused, std::string>;  // or an error

// Checks that no other listener holds the perch and registers this one, as
// one step under the perch's lock: of polls started at once, one wins. A
// handoff child takes over from its chain root. A malformed record is
// reported and kept aside, not silently replaced.
Claim claim_perch(const PollRun& run, const std::filesystem::path& dir, bool handoff_child,
                  platform::StopSignals& stop, std::optional<InboxWatch>& inbox_watch) {
  if (auto problem = link_problem(dir)) return *problem;
  std::error_code fs_error;
  std::filesystem::create_directories(dir, fs_error);
  if (fs_error) return "cannot create " + printable_path(dir) + ": " + fs_error.message();
  // A request to stop ends the wait for a holder that does not let go, as
  // kLockPatience does.
  const auto keep_waiting = [&] { return !stop.wait_for(std::chrono::milliseconds(20)); };
  const auto careless = faults::careless_lock(run.tool.behaviour.perch_lock_deleted_after_use, dir);
  const auto moved =
      faults::moved_perch_lock(run.tool.behaviour.perch_lock_moved, dir, keep_waiting);
  const bool other_lock = careless || moved;
  auto lock = other_lock ? std::nullopt : PerchLock::acquire(dir, fs_error, keep_waiting);
  if (!lock && !other_lock) return lock_failure(dir, fs_error);
  if (run.tool.behaviour.claim_takes_no_lock) lock.reset();

  RecordRead previous = read_record(dir);
  if (!handoff_child || run.tool.behaviour.guard_applies_to_handoff_child) {
    if (const auto holder = other_holder(previous, run.tool.liveness)) return Refused{*holder};
  }
  if (run.tool.behaviour.claim_unlocked_between_check_and_write)
    faults::release_between_check_and_write(lock);
  if (run.tool.behaviour.perch_lock_moved) faults::hold_claim_open();
  std::string error;
  if (previous.state == RecordRead::State::malformed) {
    if (!keep_corrupt_record(dir, previous.bytes, error)) return error;
    std::cerr << "poll: " << previous.problem << "; kept as " << kCorruptRecordFileName
              << " and replaced\n";
  }
  // A handoff child never empties the inbox: its chain root did what
  // --setup asks when it started, and messages may have come since.
  const bool reset_inbox =
      handoff_child ? run.tool.behaviour.handoff_child_resets_inbox : run.options.setup;
  std::optional<nlohmann::json> previous_record;
  if (previous.state == RecordRead::State::ok) previous_record = std::move(previous.record);
  // The inbox is listed before the record names this process: a message
  // that comes once a caller can see the registration is new.
  auto registration = ListenerRegistration::claim(
      dir, listener_record(run.options), std::move(previous_record), reset_inbox, error,
      [&] { inbox_watch.emplace(dir / kInboxDirName); });
  if (!registration) return error;
  if (run.tool.behaviour.perch_lock_deleted_after_use)
    registration->lock_give_back_with(
        [](const auto& perch) { return faults::careless_lock(true, perch); });
  if (run.tool.behaviour.perch_lock_moved)
    registration->lock_give_back_with(
        [](const auto& perch) { return faults::moved_perch_lock(true, perch); });
  if (run.tool.behaviour.claim_rewrites_record_in_place) faults::rewrite_record_in_place(dir);
  return std::move(*registration);
}

}  // namespace

int run_poll(const cli::commands::Poll& options, const Invocation& invocation) {
  const Collaborators& tool = invocation.tool;
  const Behaviour& behaviour = tool.behaviour;
  Output& out = tool.out;
  const PollRun run{options, invocation.args, tool};
  if (auto reason = invalid_id_reason(options.id)) {
    std::cerr << "poll: invalid id '" << printable(options.id) << "': " << *reason << '\n';
    return 2;
  }
  // Held from here on, so that no request to stop can end the poll between
  // registering and giving the perch back.
  platform::StopSignals stop;
  if (behaviour.poll_stops_on_sigint_only) faults::ignore_sigterm_and_sighup();
  const std::filesystem::path dir = perches_dir() / options.id;
  const bool handoff_child =
      switch_on(handoff::kHandoffChild) ||
      (behaviour.handoff_child_switch_renamed && faults::renamed_handoff_child_switch_on());
  const bool under_wrapper = switch_on(handoff::kUnderWrapper);
  HandoffWatch watch(tool.installation);

  // A handoff child leaves a newer copy to its chain root, a poll under a
  // wrapper to the wrapper; neither registers.
  if (handoff_child && behaviour.handoff_child_quits_at_start) return 1;
  if (handoff_child || under_wrapper) {
    if (auto target = watch.look_up()) {
      if (handoff_child) return bubble(run, *target);
      if (const auto holder = other_holder(read_record(dir), tool.liveness))
        return refuse(run, *holder);
      return defer(run, *target);
    }
    if (under_wrapper && behaviour.defer_tag_without_pending_handoff)
      out.marker(Marker::defer, {.id = options.id});
  }

  std::optional<InboxWatch> inbox_watch;
  Claim claim = claim_perch(run, dir, handoff_child, stop, inbox_watch);
  if (const auto* refused = std::get_if<Refused>(&claim)) return refuse(run, refused->holder);
  if (const auto* error = std::get_if<std::string>(&claim)) {
    if (const auto signal = stop.received()) return report_stop(run, *signal);
    std::cerr << "poll: " << *error << '\n';
    return 1;
  }
  // `claim` holds the registration until the poll ends; it then gives the
  // perch back.

  // Messages waiting before the poll started stay in the inbox for the
  // hooks; the poll announces what arrives while it listens, and never
  // deletes a message.
  const std::filesystem::path inbox = dir / kInboxDirName;
  if (behaviour.poll_consumes_a_waiting_message) {
    if (auto code = faults::consume_a_waiting_message(options, inbox)) return *code;
  }
  if (!inbox_watch) inbox_watch.emplace(inbox);
  auto pulse_due = pulse_deadline(options);
  for (bool first = true;; first = false) {
    // The chain root relays to a newer copy, holding the perch meanwhile;
    // the copy takes it over as a handoff child and gives it back.
    if (!handoff_child && !under_wrapper) {
      const bool look = first || !run.tool.behaviour.root_looks_for_handoff_only_at_start;
      if (auto target = look ? watch.look_up() : std::nullopt) {
        if (run.tool.behaviour.relay_resets_inbox) faults::empty_inbox(inbox);
        if (auto code = relay(run, std::move(*target), watch, stop)) return *code;
      }
    } else if (!first && !(handoff_child && run.tool.behaviour.handoff_child_looks_only_at_start)) {
      if (auto target = watch.look_up()) {
        return handoff_child ? bubble(run, *target) : defer(run, *target);
      }
    }
    if (const auto signal = stop.received()) return report_stop(run, *signal);
    const auto now = Clock::now();
    if (pulse_due && now >= *pulse_due) {
      out.marker(Marker::pulse, {});
      return out.exit_code(Exit::pulse, 0);
    }
    const auto wait = pulse_due ? std::min<Clock::duration>(kWakeInterval, *pulse_due - now)
                                : Clock::duration(kWakeInterval);
    stop.wait_for(std::chrono::ceil<std::chrono::milliseconds>(wait));
    if (stop.received()) continue;
    for (const std::string& name : inbox_watch->arrivals()) {
      out.marker(Marker::message, {.id = options.id, .detail = name});
      if (options.once && !behaviour.once_waits_out_the_interval) return 0;
      if (!behaviour.messages_leave_the_interval_running) pulse_due = pulse_deadline(options);
    }
  }
}

}  // namespace tool
