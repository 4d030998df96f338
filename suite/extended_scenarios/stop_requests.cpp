// Requests to stop and ends that POSIX systems show and Windows cannot: a
// listening poll ends on each of SIGINT, SIGTERM and SIGHUP, and a listener
// that has ended but is not yet reaped by its parent (a zombie) holds its
// perch no more than one that is gone.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "extended_scenarios/stand_in_copy.h"
#include "fixtures/background_tool.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"
#include "handoff/contract.h"

namespace scenarios {
// Each request has a poll on a perch of its own, so the polls listen side by side without refusing
// one another. The work goes in passes over the same index, as polls[i] was started for
// kStopRequests[i]. The interval of 600 s is there so that a pulse does not account for the end of
// a poll.
void listening_poll_ends_on_each_request_to_stop() {
#ifdef _WIN32
  GTEST_SKIP() << "Windows: requests to stop are console control events, which the suite "
                  "cannot send to its tools";
#else
  const auto home = fixtures::make_sandbox_home();
  std::vector<fixtures::BackgroundTool> polls;
  for (const StopRequest& request : kStopRequests) {
    polls.emplace_back(listen_once(home.path(), request.id, {"--pulse-interval", "600"}),
                       "poll stopped by " + std::string(request.name), "failed to start vesk poll");
  }
  // All the polls must be registered before the first signal goes out; a signal that came earlier
  // would test a poll that is starting, not one that listens.
  for (std::size_t i = 0; i < polls.size(); ++i)
    wait_for_registration(polls[i], home.path(), kStopRequests[i].id);
  for (std::size_t i = 0; i < polls.size(); ++i)
    ::kill(static_cast<pid_t>(polls[i].pid()), kStopRequests[i].signal);
  for (std::size_t i = 0; i < polls.size(); ++i) {
    fixtures::BackgroundTool& poll = polls[i];
    const bool ended = fixtures::wait_for([&] { return poll.ended(); }, kStopLimit);
    suite::check(ended, "a listening poll must end within " + std::to_string(kStopLimit.count()) +
                            " s of " + std::string(kStopRequests[i].name) +
                            "; it was still running; " + streams_so_far(poll));
  }
#endif
}

void unreaped_listener_does_not_refuse_the_next_poll() {
#ifdef _WIN32
  GTEST_SKIP() << "Windows: a process that has ended is gone, there are no zombies to show";
#else
  constexpr std::string_view id = "unreaped-listener";
  const auto home = fixtures::make_sandbox_home();
  const auto report_dir = fixtures::ScenarioDir::create();
  const std::filesystem::path report = report_dir.path() / "listener-ended";
  // The stand-in starts the poll and never reaps it.
  fixtures::BackgroundTool parent(
      listen_once(home.path(), id, {"--pulse-interval", "600"})
          .under_parent(stand_in_exe(), {"never-reaps", report.string()}),
      "unreaping parent", "failed to start the stand-in parent");
  std::optional<std::int64_t> listener;
  // The pid must differ from the parent's, because the signal below is meant for the child alone:
  // the parent has to live on for the zombie to remain. The lambda stores the pid in `listener`,
  // so once this wait has succeeded the optional holds a value and may be dereferenced.
  const bool registered = parent.wait_until(
      [&] {
        listener = fixtures::listener_pid(home.path(), id);
        return listener && *listener != parent.pid();
      },
      kStartLimit);
  suite::check(registered,
               "the poll started by a parent that never reaps it must register within " +
                   std::to_string(kStartLimit.count()) + " s; " + streams_so_far(parent));
  ::kill(static_cast<pid_t>(*listener), SIGKILL);
  suite::check(parent.wait_for_path(report, kStartLimit),
               "the killed listener must end, unreaped, within " +
                   std::to_string(kStartLimit.count()) + " s; " + streams_so_far(parent));
  // `parent` is still in scope here and must stay so: if it ended, the system would adopt and reap
  // the zombie, and the poll would meet a pid that is simply gone.
  const auto next = listen_once(home.path(), id, {"--pulse-interval", "1"})
                        .time_limit(kEndLimit)
                        .run("failed to run the next vesk poll");
  suite::check(!suite::contains(next.err, handoff::kDuplicateMarker),
               "a listener that has ended but is not yet reaped by its parent (a zombie) must not "
               "refuse the next poll; got stderr='" +
                   suite::excerpt(next.err) + "'");
  // The missing duplicate marker is not proof enough, since a poll that failed in another way
  // would lack it too; exit code 0 shows that this one listened up to its pulse.
  suite::check_eq(next.code, 0,
                  "the poll that took the perch over must end normally (0 on PULSE_TRIGGER); "
                  "stderr='" +
                      suite::excerpt(next.err) + "' stdout='" + suite::excerpt(next.out) + "'");
#endif
}

}  // namespace scenarios
