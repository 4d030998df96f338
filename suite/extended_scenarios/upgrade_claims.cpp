// Claims across an upgrade: while a user's listeners still run the older
// build, polls of the newer one arrive. Both builds must take the same
// perch lock and read each other's records: of polls of both started
// together exactly one listens, and the newer build takes over the perch of
// an older listener that was killed.
#include <algorithm>
#include <string>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"
#include "handoff/contract.h"

namespace scenarios {
namespace {

// The perches' ids hold capitals: both builds name a perch, and its lock,
// by the id as given, letter case included.
constexpr int kRounds = 4;
constexpr int kPollsPerBuild = 4;

struct Poll {
  std::string build;  // "running build" or "newer build"
  fixtures::CapturedResult result;
};

std::string round_summary(const std::vector<Poll>& polls) {
  std::string text;
  for (std::size_t i = 0; i < polls.size(); ++i) {
    text += "\n  poll " + std::to_string(i + 1) + " (" + polls[i].build + "): exit code " +
            std::to_string(polls[i].result.code) + ", stderr='" +
            suite::excerpt(polls[i].result.err) + "'";
  }
  return text;
}

// kPollsPerBuild polls of each build on perch `id`, started at once, those
// of `first` (the newer build's path, or empty for the running build)
// first; what became of them, the one still listening ended by the suite.
std::vector<Poll> mixed_round(const std::filesystem::path& home, const std::string& id,
                              const std::filesystem::path& newer, bool newer_first) {
  std::vector<std::string> builds;
  std::vector<fixtures::BackgroundTool> tools;
  for (int group = 0; group < 2; ++group) {
    const bool of_newer = (group == 0) == newer_first;
    for (int i = 1; i <= kPollsPerBuild; ++i) {
      auto command = listen_once(home, id, {"--pulse-interval", "60"});
      if (of_newer) command.program(newer);
      builds.push_back(of_newer ? "newer build" : "running build");
      tools.emplace_back(
          command, id + " poll " + std::to_string(tools.size() + 1) + " (" + builds.back() + ")",
          "failed to start vesk poll");
    }
  }
  const auto all = static_cast<std::ptrdiff_t>(tools.size());
  fixtures::wait_for(
      [&] {
        return std::count_if(tools.begin(), tools.end(),
                             [](const auto& tool) { return tool.ended(); }) >= all - 1;
      },
      kStartLimit);
  std::vector<Poll> polls;
  for (std::size_t i = 0; i < tools.size(); ++i) {
    polls.push_back({builds[i], tools[i].ended()
                                    ? tools[i].wait(kEndLimit, "failed to wait for vesk poll")
                                    : tools[i].terminate("failed to end vesk poll")});
  }
  return polls;
}

}  // namespace

void older_and_newer_polls_started_together_admit_one_listener() {
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  const auto newer = fixtures::copy_tool_into(install_dir.path());
  // Either build may be the first to claim: the rounds take turns.
  for (int round = 1; round <= kRounds; ++round) {
    const bool newer_first = round % 2 == 1;
    const auto polls =
        mixed_round(home.path(), "Upgrade-Claim-" + std::to_string(round), newer, newer_first);
    const auto admitted = std::count_if(polls.begin(), polls.end(), [](const Poll& poll) {
      return !suite::contains(poll.result.err, handoff::kDuplicateMarker);
    });
    suite::check(admitted == 1,
                 "in round " + std::to_string(round) + " of " + std::to_string(kRounds) + ", of " +
                     std::to_string(kPollsPerBuild) + " polls of the running build and " +
                     std::to_string(kPollsPerBuild) + " of the newer build started at once (" +
                     (newer_first ? "the newer" : "the running") +
                     " build's first), exactly one must not be refused with DUPLICATE: (both "
                     "builds must lock the same file); " +
                     std::to_string(admitted) + " were not:" + round_summary(polls));
  }
}

void newer_build_takes_over_perch_of_killed_older_listener() {
  constexpr std::string_view id = "upgrade-killed-listener";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  const auto newer = fixtures::copy_tool_into(install_dir.path());
  fixtures::BackgroundTool listener(listen_once(home.path(), id, {"--pulse-interval", "60"}),
                                    "killed listener (running build)", "failed to start vesk poll");
  wait_for_registration(listener, home.path(), id);
  listener.kill("failed to kill vesk poll");
  const auto next = listen_once(home.path(), id, {"--pulse-interval", "1"})
                        .program(newer)
                        .time_limit(kEndLimit)
                        .run("failed to run the newer build's vesk poll");
  suite::check(!suite::contains(next.err, handoff::kDuplicateMarker),
               "the newer build must take over the perch of a listener of the running build that "
               "was killed outright (it reads the running build's record); got stderr='" +
                   suite::excerpt(next.err) + "'");
  suite::check_eq(next.code, 0,
                  "the newer build's poll that took the perch over must end normally (0 on "
                  "PULSE_TRIGGER); stderr='" +
                      suite::excerpt(next.err) + "' stdout='" + suite::excerpt(next.out) + "'");
}

// Either build takes over the perch the other's killed listener left, as
// it found the record or with its pid since taken by a process that
// started later (the suite writes that pid in, as in
// record_naming_a_reused_pid_does_not_refuse_the_next_poll): each reads
// the other's pid and start time.
void each_build_takes_over_a_perch_the_others_killed_listener_left() {
  struct Case {
    std::string_view name;
    std::string_view id;
    bool newer_listens;
    bool pid_reused;
  };
  constexpr Case kCases[] = {
      {"the newer build after a killed listener of the running build, its pid reused",
       "Older-Reused", false, true},
      {"the running build after a killed listener of the newer build", "Newer-Killed", true, false},
      {"the running build after a killed listener of the newer build, its pid reused",
       "Newer-Reused", true, true},
  };
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  const auto newer = fixtures::copy_tool_into(install_dir.path());
  std::vector<fixtures::BackgroundTool> listeners;
  for (const Case& c : kCases) {
    auto command = listen_once(home.path(), c.id, {"--pulse-interval", "60"});
    if (c.newer_listens) command.program(newer);
    listeners.emplace_back(command, "killed listener, " + std::string(c.name),
                           "failed to start vesk poll");
  }
  for (std::size_t i = 0; i < listeners.size(); ++i) {
    wait_for_registration(listeners[i], home.path(), kCases[i].id);
    listeners[i].kill("failed to kill vesk poll");
  }
  // Started after every listener, so that its pid names a later process.
  fixtures::BackgroundTool later(
      listen_once(home.path(), "later-process", {"--pulse-interval", "60"}), "later process",
      "failed to start vesk poll");
  wait_for_registration(later, home.path(), "later-process");
  // The next polls, all at once: each pulses after a second.
  std::vector<fixtures::BackgroundTool> next_polls;
  for (const Case& c : kCases) {
    if (c.pid_reused) fixtures::rewrite_record_pid(home.path(), c.id, later.pid());
    auto command = listen_once(home.path(), c.id, {"--pulse-interval", "1"});
    if (!c.newer_listens) command.program(newer);
    next_polls.emplace_back(command, "next poll, " + std::string(c.name),
                            "failed to run the next vesk poll");
  }
  std::string failures;
  for (std::size_t i = 0; i < next_polls.size(); ++i) {
    const auto next = next_polls[i].wait(kEndLimit, "failed to wait for the next vesk poll");
    if (suite::contains(next.err, handoff::kDuplicateMarker) || next.code != 0) {
      failures += "\n  " + std::string(kCases[i].name) + ": exit code " +
                  std::to_string(next.code) + ", stderr='" + suite::excerpt(next.err) + "'";
    }
  }
  (void)later.terminate("failed to end vesk poll");
  suite::check(failures.empty(),
               "each build must take over the perch of the other's listener that was killed "
               "outright, also when its pid now names a process that started later (each reads "
               "the other's pid and pid_start), and end normally (0 on PULSE_TRIGGER):" +
                   failures);
}

}  // namespace scenarios
