// The claim race, round after round: polls of one perch started at once
// meet in the tool's check for another listener only now and then, so one
// round says little about a claim that is not one step. Many short rounds,
// each on a fresh perch, catch it in nearly every run. The same again as
// the perch's listener ends: the polls then also meet its giving back.
#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/sandbox.h"
#include "handoff/contract.h"

namespace scenarios {
namespace {

constexpr int kClaimRounds = 6;
constexpr int kHandoverRounds = 8;
constexpr int kPollsPerRound = 8;

// What became of each poll of a round, one line each.
std::string round_summary(const std::vector<fixtures::CapturedResult>& results) {
  std::string text;
  for (std::size_t i = 0; i < results.size(); ++i) {
    text += "\n  poll " + std::to_string(i + 1) + ": exit code " + std::to_string(results[i].code) +
            ", stderr='" + suite::excerpt(results[i].err) + "'";
  }
  return text;
}

// Starts kPollsPerRound polls of perch `id` at once; what became of them,
// the one still listening ended by the suite.
std::vector<fixtures::CapturedResult> claim_round(const std::filesystem::path& home,
                                                  const std::string& id) {
  std::vector<fixtures::BackgroundTool> polls;
  for (int i = 1; i <= kPollsPerRound; ++i) {
    polls.emplace_back(listen_once(home, id, {"--pulse-interval", "60"}),
                       id + " poll " + std::to_string(i), "failed to start vesk poll");
  }
  fixtures::wait_for(
      [&] {
        return std::count_if(polls.begin(), polls.end(),
                             [](const auto& poll) { return poll.ended(); }) >= kPollsPerRound - 1;
      },
      kStartLimit);
  std::vector<fixtures::CapturedResult> results;
  for (fixtures::BackgroundTool& poll : polls) {
    results.push_back(poll.ended() ? poll.wait(kEndLimit, "failed to wait for vesk poll")
                                   : poll.terminate("failed to end vesk poll"));
  }
  return results;
}

// Asks `listener` to end and returns at once (POSIX: SIGTERM, so that it
// gives its perch back while the next polls start; Windows: it is ended
// outright, and the polls take over a perch whose listener has gone).
void ask_to_end(fixtures::BackgroundTool& listener) {
#ifdef _WIN32
  listener.kill("failed to end vesk poll");
#else
  ::kill(static_cast<pid_t>(listener.pid()), SIGTERM);
#endif
}

std::size_t admitted_count(const std::vector<fixtures::CapturedResult>& results) {
  return static_cast<std::size_t>(std::count_if(
      results.begin(), results.end(),
      [](const auto& result) { return !suite::contains(result.err, handoff::kDuplicateMarker); }));
}

}  // namespace

void polls_started_as_the_listener_ends_admit_one_at_most() {
  const auto home = fixtures::make_sandbox_home();
  for (int round = 1; round <= kHandoverRounds; ++round) {
    const std::string id = "handover-round-" + std::to_string(round);
    fixtures::BackgroundTool listener(listen_once(home.path(), id, {"--pulse-interval", "60"}),
                                      id + " listener", "failed to start vesk poll");
    wait_for_registration(listener, home.path(), id);
    ask_to_end(listener);
    const auto results = claim_round(home.path(), id);
    listener.wait(kEndLimit, "failed to wait for vesk poll");
    const std::size_t admitted = admitted_count(results);
    suite::check(admitted <= 1,
                 "in round " + std::to_string(round) + " of " + std::to_string(kHandoverRounds) +
                     ", of " + std::to_string(kPollsPerRound) +
                     " polls of one perch started at once as its listener was "
                     "asked to end, at most one must not be refused with "
                     "DUPLICATE:; " +
                     std::to_string(admitted) + " were not:" + round_summary(results));
  }
}

void polls_started_together_admit_one_listener_round_after_round() {
  const auto home = fixtures::make_sandbox_home();
  for (int round = 1; round <= kClaimRounds; ++round) {
    const auto results = claim_round(home.path(), "claim-round-" + std::to_string(round));
    const std::size_t admitted = admitted_count(results);
    suite::check(admitted == 1,
                 "in round " + std::to_string(round) + " of " + std::to_string(kClaimRounds) +
                     ", of " + std::to_string(kPollsPerRound) +
                     " polls of one perch started at once, exactly one must not be "
                     "refused with DUPLICATE:; " +
                     std::to_string(admitted) + " were not:" + round_summary(results));
  }
}

}  // namespace scenarios
