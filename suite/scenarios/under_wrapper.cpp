// Under a wrapper (VESK_UNDER_WRAPPER) a poll defers a pending handoff to the
// wrapper with exit code 2 and a tag, and otherwise polls as usual.
#include <string>

#include "checks/check.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/sandbox.h"
#include "fixtures/tool_command.h"
#include "handoff/contract.h"
#include "scenarios/scenarios.h"

namespace scenarios {

using suite::check;
using suite::contains;

// Sets the guard as well as the wrapper switch: without it the tool could re-execute into the
// pending copy at start-up, before the poll gets to decide on a handoff.
void under_wrapper_env_causes_exit_2_and_defer_tag() {
  constexpr std::string_view id = "under-wrap-defer-test";
  const auto setup = fixtures::make_pending_handoff();
  const auto result =
      fixtures::tool_command(setup.home.path())
          .env(handoff::kUnderWrapper, handoff::kSwitchOn)
          .env(handoff::kTrampolineGuard, handoff::kSwitchOn)
          .args({"poll", id, "listen", "--once", "--psyche", "--pulse-interval", "5"})
          .run("failed to run vesk poll");
  suite::check_eq(result.code, handoff::UNDER_WRAPPER_DEFER_EXIT_CODE,
                  "exit code must be 2 for HANDOFF_DEFER; stderr='" + suite::excerpt(result.err) +
                      "' stdout='" + suite::excerpt(result.out) + "'");
  // The tag and the id follow each other directly, so the check also proves that the deferral
  // names this poll.
  const std::string tag = std::string(handoff::kDeferTag) + std::string(id);
  check(contains(result.err, tag),
        "stderr must contain '" + tag + "'; got: " + suite::excerpt(result.err));
  // The start of a stdio relay's announcement, id included. Exit code 2 alone would not show that
  // the poll left the relay to the wrapper.
  const std::string marker = std::string(handoff::kHandoffMarker) + std::string(id) +
                             std::string(handoff::kRelayTargetInfix);
  check(!contains(result.err, marker),
        "stderr must NOT contain stdio-relay '" + marker + "'; got: " + suite::excerpt(result.err));
}

// The control for the scenario above: the wrapper switch is set but no handoff is pending, so the
// poll must end through its own pulse, here after an interval of 2, with exit code 0 and no tag.
void under_wrapper_env_without_handoff_polls_normally() {
  const auto home = fixtures::make_sandbox_home();
  const auto result = fixtures::tool_command(home.path())
                          .env(handoff::kUnderWrapper, handoff::kSwitchOn)
                          .args({"poll", "under-wrap-no-handoff-test", "listen", "--once",
                                 "--psyche", "--pulse-interval", "2"})
                          .run("failed to run vesk poll");
  suite::check_eq(result.code, 0,
                  "without handoff, poll must exit 0 on PULSE_TRIGGER; stderr='" +
                      suite::excerpt(result.err) + "' stdout='" + suite::excerpt(result.out) + "'");
  check(contains(result.out, handoff::kPulseTrigger),
        "stdout must contain PULSE_TRIGGER; got: " + suite::excerpt(result.out));
  check(!contains(result.err, handoff::kDeferTag),
        "stderr must NOT contain HANDOFF_DEFER when no handoff is pending; got: " +
            suite::excerpt(result.err));
}

}  // namespace scenarios
