// Ending a chain root while it relays ends its copy too, so that the perch
// is free for the next listener: nothing the relay started outlives it
// holding the perch.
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

void ending_relaying_chain_root_ends_its_copy() {
  constexpr std::string_view id = "relay-stop";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  // Neither the root nor its copy pulses while the scenario runs: only the
  // end of the root can end the copy.
  fixtures::BackgroundTool root(listen_once(home.path(), id, {"--pulse-interval", "600"}),
                                "chain root", "failed to start vesk poll");
  wait_for_registration(root, home.path(), id);
  fixtures::install_newer_copy(home.path(), install_dir.path());
  wait_for_takeover(root, home.path(), id);
  const auto ended = root.terminate("failed to end vesk poll");
  const auto next = poll_until_admitted(listen_once(home.path(), id, {"--pulse-interval", "1"}));
  suite::check(!suite::contains(next.err, handoff::kDuplicateMarker),
               "once a relaying chain root has been ended, a new poll of its perch must not be "
               "refused within " +
                   std::to_string(kFreedLimit.count()) + " s; got stderr='" +
                   suite::excerpt(next.err) + "'; chain root stderr='" + suite::excerpt(ended.err) +
                   "'");
  suite::check_eq(next.code, 0,
                  "the poll that took the perch over must end normally (0 on PULSE_TRIGGER); "
                  "stderr='" +
                      suite::excerpt(next.err) + "' stdout='" + suite::excerpt(next.out) + "'");
}

}  // namespace scenarios
