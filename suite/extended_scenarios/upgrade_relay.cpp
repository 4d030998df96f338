// Relays across an upgrade: the running build is the chain root, the newer
// build the copy it hands its perch to. Each side must understand what the
// other sends: the switch and arguments the root passes on, the copy's
// record and lock, its markers, its exit codes (42 when it bubbles), and
// the request to stop that the root passes on.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"
#include "handoff/contract.h"

namespace scenarios {
namespace {

using suite::check;
using suite::contains;

// Short, so that the relay ends soon after its last message; a listener
// that must still listen while a slow poll starts is kept busy with
// messages (run_while_kept_listening).
constexpr std::string_view kRelayPulseSeconds = "3";
// Well inside the pulse interval, so that each message starts it again
// before it passes.
constexpr std::chrono::milliseconds kKeepListeningEvery{1000};

constexpr std::string_view kWaitingMessages[] = {"waiting-1.msg", "waiting-2.msg"};
constexpr std::string_view kArrivingMessage = "arriving.msg";

// Waits until the newer copy holds perch `id`, as wait_for_takeover does,
// and checks that the perch stayed held meanwhile: every read of its
// record named a process, the root's or the copy's.
void wait_for_held_takeover(fixtures::BackgroundTool& root, const std::filesystem::path& home,
                            std::string_view id) {
  bool released = false;
  root.wait_until(
      [&] {
        const std::optional<std::int64_t> holder = fixtures::listener_pid(home, id);
        released = released || !holder;
        return holder && *holder != root.pid();
      },
      kStartLimit);
  wait_for_takeover(root, home, id);
  check(!released, "the running build's chain root must hold perch " + std::string(id) +
                       " until the newer copy has it: its record named no process for a "
                       "moment; " +
                       streams_so_far(root));
}

// Runs `poll` to its end while the listener of `inbox`'s perch, which
// polls without --once, gets a message every kKeepListeningEvery: each
// starts its pulse interval again, so that it still listens however long
// the poll takes to start. Adds the messages' names to `delivered`.
fixtures::CapturedResult run_while_kept_listening(const fixtures::ToolCommand& poll,
                                                  const std::filesystem::path& inbox,
                                                  std::vector<std::string>& delivered) {
  fixtures::BackgroundTool run(poll, "poll", "failed to run vesk poll");
  auto next = std::chrono::steady_clock::now();
  run.wait_until(
      [&] {
        if (std::chrono::steady_clock::now() >= next) {
          delivered.push_back("keep-listening-" + std::to_string(delivered.size() + 1) + ".msg");
          fixtures::write_file(inbox / delivered.back(), "message");
          next += kKeepListeningEvery;
        }
        return false;
      },
      kEndLimit);
  return run.wait(kEndLimit, "failed to run vesk poll");
}

}  // namespace

void older_root_relays_to_newer_copy() {
  constexpr std::string_view id = "upgrade-relay";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  const std::filesystem::path inbox = fixtures::perch_dir(home.path(), id) / "inbox";
  // Without --once, so that the waiting messages do not end the root; with
  // --setup, which the copy must take (and not repeat).
  fixtures::BackgroundTool root(
      listen(home.path(), id, {"--setup", "--pulse-interval", kRelayPulseSeconds}),
      "chain root (running build)", "failed to start vesk poll");
  wait_for_registration(root, home.path(), id);
  for (std::string_view message : kWaitingMessages)
    fixtures::write_file(inbox / message, "message");
  const auto copy = fixtures::install_newer_copy(home.path(), install_dir.path());
  wait_for_held_takeover(root, home.path(), id);
  // The running build reads the newer copy's record and lock.
  std::vector<std::string> delivered(std::begin(kWaitingMessages), std::end(kWaitingMessages));
  const auto refused = run_while_kept_listening(
      listen_once(home.path(), id, {"--pulse-interval", "1"}), inbox, delivered);
  check(contains(refused.err, handoff::kDuplicateMarker),
        "while the newer copy listens on perch " + std::string(id) +
            ", a poll of the running build must be refused with DUPLICATE:; got exit code " +
            std::to_string(refused.code) + ", stderr='" + suite::excerpt(refused.err) + "'");
  fixtures::write_file(inbox / kArrivingMessage, "message");
  delivered.emplace_back(kArrivingMessage);
  const auto result = root.wait(kEndLimit, "failed to wait for vesk poll");
  const std::string marker = relay_marker(id, copy);
  check(contains(result.err, marker),
        "the running build's chain root must report its relay to "
        "the newer copy: '" +
            marker + "'; got stderr='" + suite::excerpt(result.err) + "'");
  check(contains(result.out, std::string(kArrivingMessage)) &&
            contains(result.out, handoff::kPulseTrigger),
        "the newer copy's output (the message that arrived while it listened, then its "
        "PULSE_TRIGGER) must reach the chain root's stdout; got stdout='" +
            suite::excerpt(result.out) + "' stderr='" + suite::excerpt(result.err) + "'");
  suite::check_eq(result.code, 0,
                  "the running build's chain root must end with the newer copy's exit code (0 "
                  "after its pulse); stderr='" +
                      suite::excerpt(result.err) + "'");
  for (const std::string& message : delivered) {
    check(fixtures::exists(inbox / message),
          "inbox/" + message +
              " must survive the relay from the running build to the newer copy; stderr='" +
              suite::excerpt(result.err) + "'");
  }
}

void older_root_relays_on_when_newer_copy_bubbles() {
  constexpr std::string_view id = "upgrade-bubble";
  const auto home = fixtures::make_sandbox_home();
  const auto newer_dir = fixtures::ScenarioDir::create();
  const auto newest_dir = fixtures::ScenarioDir::create();
  fixtures::BackgroundTool root(
      listen_once(home.path(), id, {"--pulse-interval", kRelayPulseSeconds}),
      "chain root (running build)", "failed to start vesk poll");
  wait_for_registration(root, home.path(), id);
  fixtures::install_newer_copy(home.path(), newer_dir.path());
  wait_for_takeover(root, home.path(), id);
  // A third build: the newer build again, installed elsewhere.
  const auto newest = fixtures::install_newer_copy(home.path(), newest_dir.path());
  const auto result = root.wait(kEndLimit, "failed to wait for vesk poll");
  const std::string bubble = std::string(handoff::kBubbleTag) + std::string(id);
  check(contains(result.err, bubble),
        "the newer copy must bubble the third build up to the running build's chain root with '" +
            bubble + "'; got stderr='" + suite::excerpt(result.err) + "'");
  const std::string marker = relay_marker(id, newest);
  check(contains(result.err, marker),
        "the running build's chain root must take the newer copy's exit code 42 as a bubble and "
        "relay on to the third build: '" +
            marker + "'; got stderr='" + suite::excerpt(result.err) + "' stdout='" +
            suite::excerpt(result.out) + "'");
  check(contains(result.out, handoff::kPulseTrigger),
        "the third build's PULSE_TRIGGER must reach the chain root's stdout; got stdout='" +
            suite::excerpt(result.out) + "' stderr='" + suite::excerpt(result.err) + "'");
  suite::check_eq(result.code, 0,
                  "the running build's chain root must end with the third build's exit code, "
                  "never the bubble's 42; stderr='" +
                      suite::excerpt(result.err) + "'");
}

void stopped_older_root_ends_its_newer_copy() {
  constexpr std::string_view id = "upgrade-stop";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  fixtures::BackgroundTool root(listen_once(home.path(), id, {"--pulse-interval", "600"}),
                                "chain root (running build)", "failed to start vesk poll");
  wait_for_registration(root, home.path(), id);
  const auto copy = fixtures::install_newer_copy(home.path(), install_dir.path());
  wait_for_takeover(root, home.path(), id);
  const auto ended = root.terminate("failed to end vesk poll");
  // The newer build itself asks for the perch: it must find it free.
  const auto next =
      poll_until_admitted(listen_once(home.path(), id, {"--pulse-interval", "1"}).program(copy));
  check(!contains(next.err, handoff::kDuplicateMarker),
        "once the running build's relaying chain root has been ended, its newer copy must end "
        "too: a poll of the newer build must not be refused within " +
            std::to_string(kFreedLimit.count()) + " s; got stderr='" + suite::excerpt(next.err) +
            "'; chain root stderr='" + suite::excerpt(ended.err) + "'");
  suite::check_eq(next.code, 0,
                  "the poll of the newer build that took the perch over must end normally (0 on "
                  "PULSE_TRIGGER); stderr='" +
                      suite::excerpt(next.err) + "' stdout='" + suite::excerpt(next.out) + "'");
}

}  // namespace scenarios
