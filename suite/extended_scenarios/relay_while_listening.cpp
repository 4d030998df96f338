// A chain root that is listening when a newer copy is installed relays to
// it: it says so on stderr, runs the copy as a handoff child on its own
// standard streams, and ends with the copy's exit code; and when that copy
// bubbles a still newer one up, the root relays on to that one.
#include <string>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"
#include "handoff/contract.h"

namespace scenarios {

using suite::check;
using suite::contains;

// Long enough that a root (or a copy) never pulses before the next copy is
// installed; the copy that ends the relay pulses after as long.
constexpr std::string_view kPulseSeconds = "3";

void chain_root_relays_to_copy_installed_while_listening() {
  constexpr std::string_view id = "relay-late-copy";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  fixtures::BackgroundTool root(listen_once(home.path(), id, {"--pulse-interval", kPulseSeconds}),
                                "chain root", "failed to start vesk poll");
  wait_for_registration(root, home.path(), id);
  const auto copy = fixtures::install_newer_copy(home.path(), install_dir.path());
  const auto result = root.wait(kEndLimit, "failed to wait for vesk poll");
  const std::string marker = relay_marker(id, copy);
  check(contains(result.err, marker),
        "the chain root must report its relay to the copy installed while it listens: '" + marker +
            "'; got stderr='" + suite::excerpt(result.err) + "' stdout='" +
            suite::excerpt(result.out) + "'");
  check(contains(result.out, handoff::kPulseTrigger),
        "the copy's PULSE_TRIGGER must reach the chain root's stdout; got stdout='" +
            suite::excerpt(result.out) + "' stderr='" + suite::excerpt(result.err) + "'");
  suite::check_eq(result.code, 0,
                  "the chain root must end with its copy's exit code (0 after its pulse); "
                  "stderr='" +
                      suite::excerpt(result.err) + "'");
}

void chain_root_relays_on_when_its_copy_bubbles() {
  constexpr std::string_view id = "relay-bubble";
  const auto home = fixtures::make_sandbox_home();
  const auto first_dir = fixtures::ScenarioDir::create();
  const auto newest_dir = fixtures::ScenarioDir::create();
  fixtures::BackgroundTool root(listen_once(home.path(), id, {"--pulse-interval", kPulseSeconds}),
                                "chain root", "failed to start vesk poll");
  wait_for_registration(root, home.path(), id);
  fixtures::install_newer_copy(home.path(), first_dir.path());
  wait_for_takeover(root, home.path(), id);
  const auto newest = fixtures::install_newer_copy(home.path(), newest_dir.path());
  const auto result = root.wait(kEndLimit, "failed to wait for vesk poll");
  const std::string bubble = std::string(handoff::kBubbleTag) + std::string(id);
  check(contains(result.err, bubble),
        "the copy must bubble the still newer copy up to its chain root with '" + bubble +
            "'; got stderr='" + suite::excerpt(result.err) + "'");
  const std::string marker = relay_marker(id, newest);
  check(contains(result.err, marker),
        "the chain root must relay on to the copy its copy bubbled up: '" + marker +
            "'; got stderr='" + suite::excerpt(result.err) + "' stdout='" +
            suite::excerpt(result.out) + "'");
  check(contains(result.out, handoff::kPulseTrigger),
        "the newest copy's PULSE_TRIGGER must reach the chain root's stdout; got stdout='" +
            suite::excerpt(result.out) + "' stderr='" + suite::excerpt(result.err) + "'");
  suite::check_eq(result.code, 0,
                  "the chain root must end with the newest copy's exit code, never the bubble's "
                  "42; stderr='" +
                      suite::excerpt(result.err) + "'");
}

}  // namespace scenarios
