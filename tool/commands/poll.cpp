// `poll ID`: listen on a perch until a message arrives or the pulse interval
// passes, handing the perch on when a newer copy of the tool is installed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <set>
#include <thread>
#include <variant>
#include <vector>

#include "commands/commands.h"
#include "directory_listing.h"
#include "environment.h"
#include "faults/claim_faults.h"
#include "faults/poll_faults.h"
#include "faults/relay_faults.h"
#include "handoff/contract.h"
#include "handoff/same_file.h"
#include "ids.h"
#include "launch.h"
#include "listener_registration.h"
#include "pending_handoff.h"
#include "perch.h"
#include "perch_lock.h"
#include "stop_signals.h"

namespace tool {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting poll looks for messages and for a pending handoff.
constexpr auto kWakeInterval = std::chrono::milliseconds(250);

// What every step of one poll reads.
struct PollRun {
  const cli::commands::Poll& options;
  const std::vector<std::string>& args;  // the words after the program name, for a relay
  const Behaviour& behaviour;
  Output& out;
};

// A marker about this poll's perch and the copy `target`.
void mark(const PollRun& run, Marker marker, const std::filesystem::path& target) {
  const std::string path = target.string();
  run.out.marker(marker, {.id = run.options.id, .target = path});
}

// Standard output goes to the null device from here on, and with it the
// output of a copy that shares it.
void silence_stdout() {
#ifdef _WIN32
  constexpr const char* kNullDevice = "NUL";
#else
  constexpr const char* kNullDevice = "/dev/null";
#endif
  std::cout.flush();
  if (!std::freopen(kNullDevice, "w", stdout)) std::cerr << "poll: cannot silence stdout\n";
}

// What the chain root's set-up does to the inbox, run again.
void empty_inbox(const std::filesystem::path& inbox) {
  std::error_code error;
  std::filesystem::remove_all(inbox, error);
  std::filesystem::create_directories(inbox, error);
}

// The chain root runs the new copy as a handoff child on the same streams
// and ends with its exit code; a child that bubbles up found a still newer
// copy, which gets the perch next. Each copy runs at most once: one that
// bubbles while the manifest still names it would be run again and again.
// nullopt: no copy is pending any more, so this process goes on polling.
std::optional<int> relay(const PollRun& run, std::filesystem::path target, HandoffWatch& watch,
                         StopSignals& stop) {
  std::vector<std::filesystem::path> relayed;
  for (;;) {
    mark(run, Marker::relay, target);
    if (run.behaviour.relay_drops_copy_output) silence_stdout();
    if (run.behaviour.relay_gives_perch_back_first)
      give_perch_back_early(perches_dir() / run.options.id);
    int exit_code = 0;
    const std::error_code error =
        run_sharing_stdio(target, run.args, {handoff::kHandoffChild, handoff::kSwitchOn}, exit_code,
                          &stop, relay_child_on_stop(run.behaviour));
    if (error) {
      std::cerr << "poll: cannot start " << target.string() << ": " << error.message() << '\n';
      return 1;
    }
    if (stop.received() && run.behaviour.relay_exits_0_when_stopped) return 0;
    if (exit_code != handoff::HANDOFF_DEFER_EXIT_CODE || stop.received() ||
        run.behaviour.relay_ends_when_copy_bubbles) {
      return run.out.exit_code(Exit::relayed, exit_code);
    }
    relayed.push_back(std::move(target));
    auto next = watch.look_up();
    if (!next) return std::nullopt;
    const bool again = !run.behaviour.relay_reruns_copy_that_hands_back &&
                       std::any_of(relayed.begin(), relayed.end(), [&](const auto& done) {
                         return handoff::is_same_file(*next, done);
                       });
    if (again) {
      std::cerr << "poll: " << next->string()
                << " handed the perch back while the manifest still names it; stopping the "
                   "relay\n";
      return 1;
    }
    target = std::move(*next);
  }
}

[[noreturn]] void sleep_forever() {
  for (;;)
    std::this_thread::sleep_for(std::chrono::hours(1));
}

// A handoff child leaves the newer copy to its chain root.
int bubble(const PollRun& run, const std::filesystem::path& target) {
  if (run.behaviour.handoff_child_never_exits) sleep_forever();
  mark(run, Marker::bubble, target);
  return run.out.exit_code(Exit::bubble, handoff::HANDOFF_DEFER_EXIT_CODE);
}

// A poll under a wrapper leaves the newer copy to the wrapper.
int defer(const PollRun& run, const std::filesystem::path& target) {
  mark(run, Marker::defer, target);
  return run.out.exit_code(Exit::defer, handoff::UNDER_WRAPPER_DEFER_EXIT_CODE);
}

// Deliberate fault: --once delivers a message that was waiting and deletes it.
std::optional<int> consume_a_waiting_message(const cli::commands::Poll& options,
                                             const std::filesystem::path& inbox) {
  std::error_code error;
  auto waiting = list_directory(inbox, error);
  if (waiting.empty()) return std::nullopt;
  std::sort(waiting.begin(), waiting.end());
  std::cout << message_event(options.id, waiting.front().filename().string()) << std::flush;
  std::filesystem::remove(waiting.front(), error);
  return options.once ? std::optional(0) : std::nullopt;
}

std::set<std::string> inbox_names(const std::filesystem::path& inbox) {
  std::set<std::string> names;
  std::error_code error;
  for (const std::filesystem::path& entry : list_directory(inbox, error)) {
    names.insert(entry.filename().string());
  }
  return names;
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
std::optional<std::int64_t> other_holder(const RecordRead& read, const Behaviour& behaviour) {
  if (read.state != RecordRead::State::ok) return std::nullopt;
  const bool running = record_process_running(read.record) || behaviour.guard_trusts_dead_holder ||
                       (behaviour.guard_counts_unreaped_holder && holder_not_reaped(read.record));
  if (names_own_process(read.record) || !running) return std::nullopt;
  return record_pid(read.record);
}

int report_stop(const cli::commands::Poll& options, int signal) {
  std::cerr << "poll " << options.id << ": stopped by " << stop_signal_name(signal) << '\n';
  return stopped_exit_code(signal);
}

int refuse(const PollRun& run, std::int64_t holder) {
  const std::string pid = std::to_string(holder);
  run.out.marker(Marker::duplicate, {.id = run.options.id, .detail = pid});
  return run.out.exit_code(Exit::duplicate, 1);
}

// How far apart the unlocked claim of a deliberate fault checks and
// registers: wide enough for polls started together all to pass the check.
constexpr auto kUnlockedClaimGap = std::chrono::milliseconds(500);

struct Refused {
  std::int64_t holder;
};
using Claim = std::variant<ListenerRegistration, Refused, std::string>;  // or an error

// Checks that no other listener holds the perch and registers this one, as
// one step under the perch's lock: of polls started at once, one wins. A
// handoff child takes over from its chain root. A malformed record is
// reported and kept aside, not silently replaced.
Claim claim_perch(const PollRun& run, const std::filesystem::path& dir, bool handoff_child,
                  StopSignals& stop) {
  if (auto problem = link_problem(dir)) return *problem;
  std::error_code fs_error;
  std::filesystem::create_directories(dir, fs_error);
  if (fs_error) return "cannot create " + dir.string() + ": " + fs_error.message();
  const LockDeletedAfterUse careless_lock(dir, run.behaviour.perch_lock_deleted_after_use);
  // A request to stop ends the wait for a holder that does not let go.
  auto lock = careless_lock ? std::optional<PerchLock>() : PerchLock::acquire(dir, fs_error, [&] {
    return !stop.wait_for(std::chrono::milliseconds(20));
  });
  if (!lock && !careless_lock) return "cannot lock " + dir.string() + ": " + fs_error.message();
  if (run.behaviour.claim_takes_no_lock) lock.reset();

  RecordRead previous = read_record(dir);
  if (!handoff_child || run.behaviour.guard_applies_to_handoff_child) {
    if (const auto holder = other_holder(previous, run.behaviour)) return Refused{*holder};
  }
  if (run.behaviour.claim_unlocked_between_check_and_write) {
    lock.reset();
    std::this_thread::sleep_for(kUnlockedClaimGap);
  }
  std::string error;
  if (previous.state == RecordRead::State::malformed) {
    if (!keep_corrupt_record(dir, previous.bytes, error)) return error;
    std::cerr << "poll: " << previous.problem << "; kept as " << kCorruptRecordFileName
              << " and replaced\n";
  }
  // A handoff child never empties the inbox: its chain root did what
  // --setup asks when it started, and messages may have come since.
  const bool reset_inbox =
      handoff_child ? run.behaviour.handoff_child_resets_inbox : run.options.setup;
  std::optional<nlohmann::json> previous_record;
  if (previous.state == RecordRead::State::ok) previous_record = std::move(previous.record);
  auto registration = ListenerRegistration::claim(dir, listener_record(run.options),
                                                  std::move(previous_record), reset_inbox, error);
  if (!registration) return error;
  if (run.behaviour.perch_lock_deleted_after_use) registration->give_back_under_careless_lock();
  if (run.behaviour.claim_rewrites_record_in_place) rewrite_record_in_place(dir);
  return std::move(*registration);
}

}  // namespace

int run_poll(const cli::commands::Poll& options, const std::vector<std::string>& args,
             const Behaviour& behaviour, Output& out) {
  const PollRun run{options, args, behaviour, out};
  if (auto reason = invalid_id_reason(options.id)) {
    std::cerr << "poll: invalid id '" << options.id << "': " << *reason << '\n';
    return 2;
  }
  // Held from here on, so that no request to stop can end the poll between
  // registering and giving the perch back.
  StopSignals stop;
  if (behaviour.poll_stops_on_sigint_only) ignore_sigterm_and_sighup();
  const std::filesystem::path dir = perches_dir() / options.id;
  const bool handoff_child = switch_on(handoff::kHandoffChild);
  const bool under_wrapper = switch_on(handoff::kUnderWrapper);
  HandoffWatch watch(behaviour, out);

  // A handoff child leaves a newer copy to its chain root, a poll under a
  // wrapper to the wrapper; neither registers.
  if (handoff_child && behaviour.handoff_child_quits_at_start) return 1;
  if (handoff_child || under_wrapper) {
    if (auto target = watch.look_up()) {
      if (handoff_child) return bubble(run, *target);
      if (const auto holder = other_holder(read_record(dir), behaviour))
        return refuse(run, *holder);
      return defer(run, *target);
    }
    if (under_wrapper) out.quiet(Quiet::nothing_to_defer_to, {.id = options.id});
  }

  Claim claim = claim_perch(run, dir, handoff_child, stop);
  if (const auto* refused = std::get_if<Refused>(&claim)) return refuse(run, refused->holder);
  if (const auto* error = std::get_if<std::string>(&claim)) {
    if (const auto signal = stop.received()) return report_stop(options, *signal);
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
    if (auto code = consume_a_waiting_message(options, inbox)) return *code;
  }
  std::set<std::string> announced = inbox_names(inbox);
  auto pulse_due = pulse_deadline(options);
  for (bool first = true;; first = false) {
    // The chain root relays to a newer copy, holding the perch meanwhile;
    // the copy takes it over as a handoff child and gives it back.
    if (!handoff_child && !under_wrapper) {
      const bool look = first || !run.behaviour.root_looks_for_handoff_only_at_start;
      if (auto target = look ? watch.look_up() : std::nullopt) {
        if (run.behaviour.relay_resets_inbox) empty_inbox(inbox);
        if (auto code = relay(run, std::move(*target), watch, stop)) return *code;
      }
    } else if (!first) {
      if (auto target = watch.look_up()) {
        return handoff_child ? bubble(run, *target) : defer(run, *target);
      }
    }
    if (const auto signal = stop.received()) return report_stop(options, *signal);
    const auto now = Clock::now();
    if (pulse_due && now >= *pulse_due) {
      out.marker(Marker::pulse, {});
      return out.exit_code(Exit::pulse, 0);
    }
    const auto wait = pulse_due ? std::min<Clock::duration>(kWakeInterval, *pulse_due - now)
                                : Clock::duration(kWakeInterval);
    stop.wait_for(std::chrono::ceil<std::chrono::milliseconds>(wait));
    if (stop.received()) continue;
    for (const std::string& name : inbox_names(inbox)) {
      if (!announced.insert(name).second) continue;
      std::cout << message_event(options.id, name) << std::flush;
      if (options.once) return 0;
      pulse_due = pulse_deadline(options);
    }
  }
}

}  // namespace tool
