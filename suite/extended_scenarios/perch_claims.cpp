// Claims on a perch: of polls of one perch started at once exactly one
// becomes its listener, and the perch of a listener that was killed outright
// (and so left its registration behind) is taken over by the next poll, also
// when its pid has since been taken by another process.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/file_steps.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "handoff/contract.h"

namespace scenarios {
namespace {

constexpr int kPolls = 8;

// What became of each poll, one line each, for the failure message.
std::string summary(const std::vector<fixtures::CapturedResult>& results) {
  std::string text;
  for (std::size_t i = 0; i < results.size(); ++i) {
    text += "\n  poll " + std::to_string(i + 1) + ": exit code " + std::to_string(results[i].code) +
            ", stderr='" + suite::excerpt(results[i].err) + "'";
  }
  return text;
}

}  // namespace

void concurrent_polls_admit_one_listener() {
  constexpr std::string_view id = "one-listener";
  const auto home = fixtures::make_sandbox_home();
  std::vector<fixtures::BackgroundTool> polls;
  for (int i = 1; i <= kPolls; ++i) {
    polls.emplace_back(listen_once(home.path(), id, {"--pulse-interval", "60"}),
                       "poll " + std::to_string(i), "failed to start vesk poll");
  }
  // The refused end at once and the admitted one listens until it is ended
  // here; when the wait runs out, the count below says what came of them.
  fixtures::wait_for(
      [&] {
        return std::count_if(polls.begin(), polls.end(),
                             [](const auto& poll) { return poll.ended(); }) >= kPolls - 1;
      },
      kStartLimit);
  std::vector<fixtures::CapturedResult> results;
  for (fixtures::BackgroundTool& poll : polls) {
    results.push_back(poll.ended() ? poll.wait(kEndLimit, "failed to wait for vesk poll")
                                   : poll.terminate("failed to end vesk poll"));
  }
  const auto admitted = std::count_if(results.begin(), results.end(), [](const auto& result) {
    return !suite::contains(result.err, handoff::kDuplicateMarker);
  });
  suite::check(admitted == 1, "of " + std::to_string(kPolls) +
                                  " polls of one perch started at once, exactly one must not be "
                                  "refused with DUPLICATE:; " +
                                  std::to_string(admitted) + " were not:" + summary(results));
}

void killed_listener_perch_is_taken_over() {
  constexpr std::string_view id = "killed-listener";
  const auto home = fixtures::make_sandbox_home();
  fixtures::BackgroundTool listener(listen_once(home.path(), id, {"--pulse-interval", "60"}),
                                    "killed listener", "failed to start vesk poll");
  wait_for_registration(listener, home.path(), id);
  listener.kill("failed to kill vesk poll");
  const auto next = listen_once(home.path(), id, {"--pulse-interval", "1"})
                        .time_limit(kEndLimit)
                        .run("failed to run the next vesk poll");
  suite::check(!suite::contains(next.err, handoff::kDuplicateMarker),
               "a poll must take over the perch of a listener that was killed outright; got "
               "stderr='" +
                   suite::excerpt(next.err) + "'");
  suite::check_eq(next.code, 0,
                  "the poll that took the perch over must end normally (0 on PULSE_TRIGGER); "
                  "stderr='" +
                      suite::excerpt(next.err) + "' stdout='" + suite::excerpt(next.out) + "'");
}

// A record names its listener by pid and start time. The suite cannot make
// the system give a killed listener's pid to another process, so it writes
// that into the record: the pid of a live process that started later (a
// poll of another perch), every other field as the killed listener left it.
void record_naming_a_reused_pid_does_not_refuse_the_next_poll() {
  constexpr std::string_view id = "reused-pid";
  const auto home = fixtures::make_sandbox_home();
  fixtures::BackgroundTool listener(listen_once(home.path(), id, {"--pulse-interval", "60"}),
                                    "killed listener", "failed to start vesk poll");
  wait_for_registration(listener, home.path(), id);
  listener.kill("failed to kill vesk poll");
  fixtures::BackgroundTool later(
      listen_once(home.path(), "reused-pid-owner", {"--pulse-interval", "60"}), "later process",
      "failed to start vesk poll");
  wait_for_registration(later, home.path(), "reused-pid-owner");
  fixtures::rewrite_record_pid(home.path(), id, later.pid());
  const auto next = listen_once(home.path(), id, {"--pulse-interval", "1"})
                        .time_limit(kEndLimit)
                        .run("failed to run the next vesk poll");
  suite::check(!suite::contains(next.err, handoff::kDuplicateMarker),
               "a record names its listener by pid and start time: a poll must take over the "
               "perch of a killed listener whose pid now names a process that started later; got "
               "stderr='" +
                   suite::excerpt(next.err) + "'");
  suite::check_eq(next.code, 0,
                  "the poll that took the perch over must end normally (0 on PULSE_TRIGGER); "
                  "stderr='" +
                      suite::excerpt(next.err) + "' stdout='" + suite::excerpt(next.out) + "'");
  later.terminate("failed to end vesk poll");
}

}  // namespace scenarios
