// A tool started by a handoff (VESK_HANDOFF_CHILD) takes over its listener
// from the chain root: it passes the duplicate guard, keeps the inbox, and
// bubbles a still newer handoff up with the sentinel exit code.
#include <chrono>
#include <string>

#include "checks/check.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/sandbox.h"
#include "fixtures/tool_command.h"
#include "handoff/contract.h"
#include "scenarios/scenarios.h"

namespace scenarios {

using suite::check;
using suite::contains;

// Runs the same poll on two homes seeded alike, with VESK_HANDOFF_CHILD as the only difference in
// the command. The control run comes first and must be refused: if the guard did not work at all,
// the second run would pass without showing anything about the bypass.
void handoff_child_env_bypasses_duplicate_guard() {
  constexpr std::string_view id = "dup-bypass-test";
  const auto home_a = fixtures::make_sandbox_home();
  fixtures::seed_listener(home_a.path(), id);
  const auto control = fixtures::tool_command(home_a.path())
                           .args({"poll", id, "listen", "--once", "--pulse-interval", "2"})
                           .run("failed to run control vesk poll");
  check(contains(control.err, handoff::kDuplicateMarker),
        "control run must emit DUPLICATE (validates guard works); got: " +
            suite::excerpt(control.err));
  suite::check_eq(control.code, 1, "control run must exit 1 on DUPLICATE");

  // A fresh home, so that nothing the control run left behind can influence the second run.
  const auto home_b = fixtures::make_sandbox_home();
  fixtures::seed_listener(home_b.path(), id);
  const auto bypass = fixtures::tool_command(home_b.path())
                          .env(handoff::kHandoffChild, handoff::kSwitchOn)
                          .args({"poll", id, "listen", "--once", "--pulse-interval", "2"})
                          .run("failed to run fix vesk poll");
  check(!contains(bypass.err, handoff::kDuplicateMarker),
        "with VESK_HANDOFF_CHILD=1, DUPLICATE must NOT appear; got: " + suite::excerpt(bypass.err));
  // Only the guard's exit code is ruled out, not success demanded: how the poll ends otherwise is
  // not this scenario's subject.
  suite::check_ne(bypass.code, 1,
                  "with bypass, exit must not be 1 (DUPLICATE); got code=" +
                      std::to_string(bypass.code) + " stderr=" + suite::excerpt(bypass.err));
}

// Puts two messages into the inbox of a seeded listener, polls once as a handoff child and expects
// both files to be there still. Only their existence is checked, not their text.
void handoff_child_does_not_wipe_inbox() {
  constexpr std::string_view id = "inbox-preserve-test";
  const auto home = fixtures::make_sandbox_home();
  const auto listener = fixtures::seed_listener(home.path(), id);
  fixtures::write_file(listener / "inbox" / "foo.msg", "hello from foo");
  fixtures::write_file(listener / "inbox" / "bar.msg", "hello from bar");
  const auto result = fixtures::tool_command(home.path())
                          .env(handoff::kHandoffChild, handoff::kSwitchOn)
                          .args({"poll", id, "listen", "--once", "--pulse-interval", "2"})
                          .run("failed to run vesk poll");
  // Comes before the file checks because a run refused by the duplicate guard could leave the
  // inbox untouched as well, and the scenario would then pass for the wrong reason.
  suite::check_ne(result.code, 1,
                  "exit code must not be 1 \u2014 bypass may have failed; stderr: " +
                      suite::excerpt(result.err));
  check(fixtures::exists(listener / "inbox" / "foo.msg"),
        "inbox/foo.msg must survive handoff child spawn (no --setup in argv)");
  check(fixtures::exists(listener / "inbox" / "bar.msg"),
        "inbox/bar.msg must survive handoff child spawn (no --setup in argv)");
}

// Needs two things in one home: a pending handoff, so that there is something to defer, and a
// seeded listener under the polled id, so that the child has one to take over. Three results are
// then checked together: the exit code, the bubble line and the absence of a relay line.
void handoff_child_defers_via_sentinel_exit_code() {
  constexpr std::string_view id = "fix-d-defer-test";
  const auto setup = fixtures::make_pending_handoff();
  fixtures::seed_listener(setup.home.path(), id);
  // Unlike the other scenarios here, this one also switches on kTrampolineGuard and sets a time
  // limit of its own, 20 seconds.
  const auto result = fixtures::tool_command(setup.home.path())
                          .env(handoff::kHandoffChild, handoff::kSwitchOn)
                          .env(handoff::kTrampolineGuard, handoff::kSwitchOn)
                          .args({"poll", id, "listen", "--once", "--pulse-interval", "10"})
                          .time_limit(std::chrono::seconds(20))
                          .run("failed to run vesk poll");
  suite::check_eq(result.code, handoff::HANDOFF_DEFER_EXIT_CODE,
                  "Fix D: handoff-child must exit with HANDOFF_DEFER_EXIT_CODE (42), got code=" +
                      std::to_string(result.code) + " stderr=" + suite::excerpt(result.err) +
                      " stdout=" + suite::excerpt(result.out));
  // The id follows the tag directly, so a bubble line about another listener does not satisfy the
  // check.
  const std::string tag = std::string(handoff::kBubbleTag) + std::string(id);
  check(contains(result.err, tag),
        "Fix D: stderr must contain '" + tag + "'; got: " + suite::excerpt(result.err));
  // The exit code and the bubble tag alone would not show that the tool relayed as well. The
  // marker is built from prefix, id and infix so that it matches only a relay line for this
  // listener. The message below quotes stderr whole, not as an excerpt.
  const std::string marker = std::string(handoff::kHandoffMarker) + std::string(id) +
                             std::string(handoff::kRelayTargetInfix);
  check(!contains(result.err, marker),
        "Fix D: stderr MUST NOT contain stdio-relay '" + marker +
            "'; that would indicate the handoff-child wrongly spawned its own relay child. Got: " +
            result.err);
}

// Negative control for a chain root, which relays a pending handoff through
// its standard streams. Stays ignored until a fixture for a long-running
// child exists; the positive side is handoff_child_defers_via_sentinel_exit_code.
void chain_root_still_uses_stdio_relay() {}

}  // namespace scenarios
