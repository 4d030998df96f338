// Live agents across an upgrade: an agent that one build started, the
// other stops. Both read and write a live agent's record alike: its
// `state` is `live` while the agent is live, and another value once it
// was stopped.
#include <optional>
#include <string>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"
#include "fixtures/tool_command.h"
#include "handoff/contract.h"

namespace scenarios {
namespace {

// Time limits for one run of `live start` and one of `live stop`, set separately for each command.
constexpr std::chrono::seconds kLiveStartLimit{30};
constexpr std::chrono::seconds kLiveStopLimit{10};
constexpr std::string_view kLiveState = "live";

// A value is put in quotes, so that in a failure message it cannot be mistaken for the unquoted
// text that stands for no value.
std::string shown(const std::optional<std::string>& state) {
  return state ? "'" + suite::excerpt(*state) + "'" : std::string("none (no record or no string)");
}

}  // namespace

// Both directions run even if the first fails: failures are gathered as text and checked once at
// the end, so one run reports on each. Every case has a fresh home, which keeps the record of one
// agent out of the other's way, while the newer copy is made once and shared.
void each_build_stops_a_live_agent_the_other_started() {
  struct Case {
    std::string_view name;
    std::string_view id;
    bool newer_starts;
  };
  constexpr Case kCases[] = {
      {"the newer build's agent, stopped by the running build", "newer-agent", true},
      {"the running build's agent, stopped by the newer build", "older-agent", false},
  };
  const auto install_dir = fixtures::ScenarioDir::create();
  const auto newer = fixtures::copy_tool_into(install_dir.path());
  std::string failures;
  for (const Case& c : kCases) {
    const auto home = fixtures::make_sandbox_home();
    // Both commands are set up alike, then exactly one is switched to the newer program. With
    // newer_starts true, `start` runs the newer copy and `stop` keeps the default tool; with false
    // it is the reverse.
    auto start = fixtures::tool_command(home.path())
                     .args({"live", "start", c.id})
                     .time_limit(kLiveStartLimit);
    auto stop =
        fixtures::tool_command(home.path()).args({"live", "stop", c.id}).time_limit(kLiveStopLimit);
    (c.newer_starts ? start : stop).program(newer);
    (void)start.run("failed to run vesk live start");
    // The record decides, not the result of the start command, which is dropped. An empty optional
    // compares unequal to kLiveState, so a missing record fails here too, and the case goes no
    // further because there would be no live agent to stop.
    const auto started = fixtures::record_text_field(home.path(), c.id, handoff::kStateField);
    if (started != kLiveState) {
      failures += "\n  " + std::string(c.name) + ": after live start the agent's record must " +
                  "say state 'live'; it says " + shown(started);
      continue;
    }
    const auto result = stop.run("failed to run vesk live stop");
    const auto stopped = fixtures::record_text_field(home.path(), c.id, handoff::kStateField);
    // The record must still be there with another state: one that has vanished counts as a
    // failure, and testing for it first also keeps the dereference valid. The exit code of `live
    // stop` is only reported, not judged.
    if (!stopped || *stopped == kLiveState) {
      failures += "\n  " + std::string(c.name) + ": after live stop the agent's record must " +
                  "say another state than 'live'; it says " + shown(stopped) + "; live stop " +
                  "ended with exit code " + std::to_string(result.code) + ", stderr='" +
                  suite::excerpt(result.err) + "'";
    }
  }
  suite::check(failures.empty(),
               "either build must stop a live agent that the other started, each reading the "
               "other's record:" +
                   failures);
}

}  // namespace scenarios
