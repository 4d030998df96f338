// When a listening poll ends: with --once, at the first new message,
// whether it has a pulse interval or not; without --once, when its interval
// passes with no new message, each message starting the interval again.
#include <chrono>
#include <string>
#include <thread>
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

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How soon a poll with --once must end after its first new message.
constexpr std::chrono::seconds kMessageEndLimit{3};

// The poll without --once: its interval, when its messages come after it
// registered, and when it must still be listening (the interval counted
// from its start, or from the first message, has passed by then).
constexpr std::string_view kRestartedInterval = "2";
constexpr milliseconds kMessageTimes[] = {milliseconds(1000), milliseconds(2000)};
constexpr milliseconds kStillListeningAt{2800};

void deliver(const std::filesystem::path& home, std::string_view id, std::string_view file) {
  fixtures::write_file(fixtures::perch_dir(home, id) / "inbox" / file, "a message");
}

}  // namespace

void poll_ends_as_once_and_its_interval_say() {
  struct OnceCase {
    std::string_view name;
    std::string_view id;
    std::vector<std::string_view> interval;
  };
  const OnceCase kOnceCases[] = {
      {"--once --pulse-interval 600", "once-with-interval", {"--pulse-interval", "600"}},
      {"--once without --pulse-interval", "once-without-interval", {}},
  };
  constexpr std::string_view restarted = "message-restarts-interval";
  const auto home = fixtures::make_sandbox_home();
  std::vector<fixtures::BackgroundTool> once_polls;
  for (const OnceCase& once : kOnceCases) {
    auto command = listen_once(home.path(), once.id, {});
    for (const std::string_view word : once.interval)
      command.arg(word);
    once_polls.emplace_back(command, "poll " + std::string(once.name), "failed to start vesk poll");
  }
  fixtures::BackgroundTool listening(
      listen(home.path(), restarted, {"--pulse-interval", kRestartedInterval}),
      "poll without --once", "failed to start vesk poll");
  for (std::size_t i = 0; i < once_polls.size(); ++i)
    wait_for_registration(once_polls[i], home.path(), kOnceCases[i].id);
  wait_for_registration(listening, home.path(), restarted);
  const auto registered = Clock::now();
  for (const OnceCase& once : kOnceCases)
    deliver(home.path(), once.id, "first.msg");
  for (std::size_t i = 0; i < std::size(kMessageTimes); ++i) {
    std::this_thread::sleep_until(registered + kMessageTimes[i]);
    deliver(home.path(), restarted, "message-" + std::to_string(i + 1) + ".msg");
  }
  for (std::size_t i = 0; i < once_polls.size(); ++i) {
    const bool ended = fixtures::wait_for([&] { return once_polls[i].ended(); }, kMessageEndLimit);
    suite::check(ended, "a poll with " + std::string(kOnceCases[i].name) +
                            " must end at its first new message; it was still running " +
                            std::to_string(kMessageEndLimit.count()) + " s after the last " +
                            "message of the poll without --once; " + streams_so_far(once_polls[i]));
  }
  std::this_thread::sleep_until(registered + kStillListeningAt);
  suite::check(!listening.ended(),
               "without --once, each new message must start the pulse interval again: a poll with "
               "--pulse-interval " +
                   std::string(kRestartedInterval) +
                   " that got messages 1 s and 2 s after it registered must still listen 2.8 s "
                   "after; it had ended; " +
                   streams_so_far(listening));
  const auto result = listening.wait(kEndLimit, "failed to wait for vesk poll");
  suite::check(result.code == 0 && suite::contains(result.out, handoff::kPulseTrigger),
               "a poll without --once must end with PULSE_TRIGGER on stdout and exit 0 once its "
               "interval passes with no new message; got exit code " +
                   std::to_string(result.code) + ", stdout='" + suite::excerpt(result.out) + "'");
}

}  // namespace scenarios
