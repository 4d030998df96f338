// `poll ID`: listen on a perch until a message arrives or the pulse interval
// passes, handing the perch on when a newer copy of the tool is installed.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include "commands.h"
#include "directory_listing.h"
#include "environment.h"
#include "faults.h"
#include "handoff/contract.h"
#include "ids.h"
#include "launch.h"
#include "listener_registration.h"
#include "pending_handoff.h"
#include "perch.h"
#include "process_alive.h"

namespace tool {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting poll looks for messages and for a pending handoff.
constexpr auto kWakeInterval = std::chrono::milliseconds(250);

void print_relay_marker(const PollOptions& options, const std::filesystem::path& target) {
  std::cerr << handoff::kHandoffMarker << options.id << handoff::kRelayTargetInfix
            << target.string() << std::endl;
}

// The chain root runs the new copy as a handoff child on the same streams
// and ends with its exit code; a child that bubbles up found a still newer
// copy, which gets the perch next. nullopt: no copy is pending any more, so
// this process goes on polling.
std::optional<int> relay(const PollOptions& options, std::filesystem::path target) {
  for (;;) {
    print_relay_marker(options, target);
    int exit_code = 0;
    const std::error_code error = run_sharing_stdio(
        target, options.args, {handoff::kHandoffChild, handoff::kSwitchOn}, exit_code);
    if (error) {
      std::cerr << "poll: cannot start " << target.string() << ": " << error.message() << '\n';
      return 1;
    }
    if (exit_code != handoff::HANDOFF_DEFER_EXIT_CODE) return exit_code;
    auto next = pending_handoff_target();
    if (!next) return std::nullopt;
    target = std::move(*next);
  }
}

// A handoff child leaves the newer copy to its chain root.
int bubble(const PollOptions& options, const std::filesystem::path& target) {
  if (fault_is(Fault::handoff_child_never_exits)) {
    for (;;)
      std::this_thread::sleep_for(std::chrono::hours(1));
  }
  std::cerr << handoff::kBubbleTag << (fault_is(Fault::bubble_tag_with_space) ? " " : "")
            << options.id << std::endl;
  if (fault_is(Fault::bubble_and_relay_marker)) print_relay_marker(options, target);
  return fault_is(Fault::bubble_exits_2) ? handoff::UNDER_WRAPPER_DEFER_EXIT_CODE
                                         : handoff::HANDOFF_DEFER_EXIT_CODE;
}

// A poll under a wrapper leaves the newer copy to the wrapper.
int defer(const PollOptions& options, const std::filesystem::path& target) {
  std::cerr << handoff::kDeferTag << (fault_is(Fault::defer_tag_with_space) ? " " : "")
            << options.id << std::endl;
  if (fault_is(Fault::defer_and_relay_marker)) print_relay_marker(options, target);
  return fault_is(Fault::defer_exits_42) ? handoff::HANDOFF_DEFER_EXIT_CODE
                                         : handoff::UNDER_WRAPPER_DEFER_EXIT_CODE;
}

// What a poll does about a pending handoff: a handoff child bubbles it up
// to its chain root, a poll under a wrapper defers to the wrapper, a chain
// root relays.
std::optional<int> hand_off_if_pending(const PollOptions& options) {
  auto target = pending_handoff_target();
  if (!target) return std::nullopt;
  if (switch_on(handoff::kHandoffChild)) return bubble(options, *target);
  if (switch_on(handoff::kUnderWrapper)) return defer(options, *target);
  return relay(options, std::move(*target));
}

// Deliberate fault: --once delivers a message that was waiting and deletes it.
std::optional<int> consume_a_waiting_message(const PollOptions& options,
                                             const std::filesystem::path& inbox) {
  std::error_code error;
  auto waiting = list_directory(inbox, error);
  if (waiting.empty()) return std::nullopt;
  std::sort(waiting.begin(), waiting.end());
  std::cout << "<EVENT type=\"message\" perch=\"" << options.id << "\" file=\""
            << waiting.front().filename().string() << "\">" << std::endl;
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

std::optional<Clock::time_point> pulse_deadline(const PollOptions& options) {
  if (!options.pulse_interval) return std::nullopt;
  const auto seconds = std::min(*options.pulse_interval, kLongestPulseSeconds);
  return Clock::now() + std::chrono::seconds(seconds);
}

nlohmann::json listener_record(const PollOptions& options) {
  nlohmann::json record = {{"vesk_id", options.id},
                           {"started", utc_timestamp()},
                           {"mode", options.mode},
                           {"pid", own_process_id()},
                           {"state", "listener"}};
  if (options.session_id) record["session_id"] = *options.session_id;
  return record;
}

}  // namespace

int run_poll(const PollOptions& options) {
  if (auto reason = invalid_id_reason(options.id)) {
    std::cerr << "poll: invalid id '" << options.id << "': " << *reason << '\n';
    return 2;
  }
  const std::filesystem::path dir = perches_dir() / options.id;
  std::string error;
  std::optional<nlohmann::json> previous = read_record(dir, error);

  // One listener per perch; a handoff child takes over from its chain root.
  const bool handoff_child = switch_on(handoff::kHandoffChild);
  if (previous && (!handoff_child || fault_is(Fault::handoff_child_not_bypassing_guard))) {
    const auto pid = record_pid(*previous);
    if (pid && *pid != own_process_id() && process_alive(*pid)) {
      if (!fault_is(Fault::duplicate_without_marker)) std::cerr << handoff::kDuplicateMarker << ' ';
      std::cerr << "perch " << options.id << " is already polled by process " << *pid << '\n';
      return fault_is(Fault::duplicate_exits_0) ? 0 : 1;
    }
  }
  if (handoff_child && fault_is(Fault::handoff_child_exits_1)) return 1;
  if (switch_on(handoff::kUnderWrapper) && fault_is(Fault::defer_tag_without_pending_handoff)) {
    std::cerr << handoff::kDeferTag << options.id << std::endl;
  }
  if (auto code = hand_off_if_pending(options)) return *code;

  const bool reset_inbox =
      options.setup || (handoff_child && fault_is(Fault::handoff_child_recreates_inbox));
  auto registration = ListenerRegistration::claim(dir, listener_record(options),
                                                  std::move(previous), reset_inbox, error);
  if (!registration) {
    std::cerr << "poll: " << error << '\n';
    return 1;
  }

  // Messages waiting before the poll started stay in the inbox for the
  // hooks; the poll announces what arrives while it listens, and never
  // deletes a message.
  const std::filesystem::path inbox = dir / kInboxDirName;
  if (fault_is(Fault::poll_consumes_a_waiting_message)) {
    if (auto code = consume_a_waiting_message(options, inbox)) return *code;
  }
  std::set<std::string> announced = inbox_names(inbox);
  auto pulse_due = pulse_deadline(options);
  for (;;) {
    const auto now = Clock::now();
    if (pulse_due && now >= *pulse_due) {
      (fault_is(Fault::pulse_on_stderr) ? std::cerr : std::cout)
          << handoff::kPulseTrigger << std::endl;
      return fault_is(Fault::pulse_exits_1) ? 1 : 0;
    }
    std::this_thread::sleep_for(pulse_due
                                    ? std::min<Clock::duration>(kWakeInterval, *pulse_due - now)
                                    : Clock::duration(kWakeInterval));
    if (auto code = hand_off_if_pending(options)) return *code;
    for (const std::string& name : inbox_names(inbox)) {
      if (!announced.insert(name).second) continue;
      std::cout << "<EVENT type=\"message\" perch=\"" << options.id << "\" file=\"" << name << "\">"
                << std::endl;
      if (options.once) return 0;
      pulse_due = pulse_deadline(options);
    }
  }
}

}  // namespace tool
