// A perch's lock held by another process, as another build of the tool
// holds it while it claims the perch (`veskery/ID.lock`, flock on POSIX,
// LockFileEx on Windows): every command waits for it rather than going
// around it, and no wait is without end or deaf to a request to stop.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "extended_scenarios/perch_locks.h"
#include "fixtures/background_tool.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"

namespace scenarios {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The limit the twenty give `live stop`.
constexpr std::chrono::seconds kLiveStopLimit{10};

// Whether the record of perch `id` names `tool` at any moment of `span`.
bool registers_within(fixtures::BackgroundTool& tool, const fs::path& home, std::string_view id,
                      milliseconds span) {
  // True as soon as the perch's record holds this tool's own pid. No record, or one that names
  // another process, counts as not registered yet, so a claim by anyone else is not mistaken for
  // this poll's.
  return tool.wait_until(
      [&] {
        const std::optional<std::int64_t> holder = fixtures::listener_pid(home, id);
        return holder && *holder == tool.pid();
      },
      span);
}

}  // namespace

// Two kinds of poll wait here side by side. One has its lock let go midway and must then claim its
// perch; on POSIX, one more for each request to stop has its lock held to the end and must end on
// the signal alone. All start before the one watch of kHeldFor, so they share that span to reach
// their wait.
void polls_wait_for_a_held_perch_lock_and_stay_interruptible() {
  const auto home = fixtures::make_sandbox_home();
  constexpr std::string_view released = "held-then-released";
  // Taken before the poll starts, since a poll that came first would claim the free perch. The
  // optional lets the scenario release the lock midway with reset().
  std::optional<platform::FileLock> released_lock =
      hold_perch_lock(fixtures::perch_dir(home.path(), released));
  fixtures::BackgroundTool waiting(listen_once(home.path(), released, {"--pulse-interval", "600"}),
                                   "poll waiting for the lock", "failed to start vesk poll");
#ifndef _WIN32
  // Entry i of both vectors belongs to kStopRequests[i]. The locks are declared before the polls
  // and so outlive them: no poll here gets its lock while it is still running.
  std::vector<std::optional<platform::FileLock>> stop_locks;
  std::vector<fixtures::BackgroundTool> stopped;
  for (const StopRequest& request : kStopRequests) {
    stop_locks.push_back(hold_perch_lock(fixtures::perch_dir(home.path(), request.id)));
    // With an interval of 600 s, a poll that ends soon after its signal has not ended by pulsing.
    stopped.emplace_back(listen_once(home.path(), request.id, {"--pulse-interval", "600"}),
                         "poll waiting for the lock, stopped by " + std::string(request.name),
                         "failed to start vesk poll");
  }
#endif
  // This must see nothing for the whole of kHeldFor to pass, so it also serves as the pause before
  // the signals below.
  suite::check(!registers_within(waiting, home.path(), released, kHeldFor),
               "a poll must not claim perch " + std::string(released) +
                   " while another process holds its lock " +
                   perch_lock_file(fixtures::perch_dir(home.path(), released)).string() +
                   " (flock on POSIX, LockFileEx on Windows): its record named the poll; " +
                   streams_so_far(waiting));
#ifndef _WIN32
  // Sent while stop_locks still holds every lock, so the signal has to reach a poll that is
  // waiting, not one that already listens.
  for (std::size_t i = 0; i < stopped.size(); ++i)
    ::kill(static_cast<pid_t>(stopped[i].pid()), kStopRequests[i].signal);
#endif
  released_lock.reset();
  suite::check(registers_within(waiting, home.path(), released, kStartLimit),
               "a poll that waited for perch " + std::string(released) +
                   "'s lock must claim the perch once the lock is let go, within " +
                   std::to_string(kStartLimit.count()) + " s; " + streams_so_far(waiting));
#ifndef _WIN32
  for (std::size_t i = 0; i < stopped.size(); ++i) {
    fixtures::BackgroundTool& poll = stopped[i];
    suite::check(fixtures::wait_for([&] { return poll.ended(); }, kStopLimit),
                 "a poll waiting for its perch's lock must end within " +
                     std::to_string(kStopLimit.count()) + " s of " +
                     std::string(kStopRequests[i].name) + "; it was still running; " +
                     streams_so_far(poll));
  }
#endif
}

// The two commands run at the same time, each in a home of its own so that neither touches the
// other's perches. The stop is started first and checked last, and its wait overlaps the whole of
// the start's part.
void live_commands_wait_for_a_held_perch_lock_within_bounds() {
  const auto stop_home = fixtures::make_sandbox_home();
  const auto start_home = fixtures::make_sandbox_home();
  constexpr std::string_view agent = "held-agent";
  // `live stop` of an agent whose perches' locks another process holds
  // throughout.
  (void)fixtures::tool_command(stop_home.path())
      .args({"live", "start", agent})
      .time_limit(kEndLimit)
      .run("failed to run vesk live start");
  // The locks are taken only after the live start above has returned, because a live start waits
  // for its perch's lock itself and would be held up by them.
  const fs::path agent_perch = fixtures::perch_dir(stop_home.path(), agent);
  const std::optional<platform::FileLock> agent_lock = hold_perch_lock(agent_perch);
  // The agent's second perch lies beneath its first, at nested/held-agent-psyche, and has its own
  // lock. Both locks are const and last until the function returns.
  const std::optional<platform::FileLock> psyche_lock =
      hold_perch_lock(agent_perch / "nested" / (std::string(agent) + "-psyche"));
  fixtures::BackgroundTool stop(
      fixtures::tool_command(stop_home.path()).args({"live", "stop", agent}), "live stop",
      "failed to start vesk live stop");
  // `live start` that waits for the lock while a poll claims the perch: it
  // must find the poll's perch when it gets the lock, and leave it be.
  constexpr std::string_view claimed = "claimed-meanwhile";
  const fs::path claimed_perch = fixtures::perch_dir(start_home.path(), claimed);
  std::optional<platform::FileLock> start_lock = hold_perch_lock(claimed_perch);
  fixtures::BackgroundTool start(
      fixtures::tool_command(start_home.path()).args({"live", "start", claimed}), "live start",
      "failed to start vesk live start");
  // Gives the live start time to reach the lock. If the record were written at once, the command
  // could find the perch taken at its first look and never show what it does after a wait.
  std::this_thread::sleep_for(kHeldFor);
  // Plays the poll's part without running one: the record and a message are both in place before
  // the lock is let go, so the command meets a fully claimed perch when it gets the lock.
  fixtures::seed_listener(start_home.path(), claimed);
  fixtures::write_file(claimed_perch / "inbox" / "claimed.msg", "message");
  start_lock.reset();
  const fixtures::CapturedResult started = start.wait(kEndLimit, "failed to run vesk live start");
  // The command's exit code is not judged; its stderr only explains a failure. What counts is that
  // the record still names a listener and the message file is still there.
  suite::check(fixtures::listener_pid(start_home.path(), claimed).has_value() &&
                   fixtures::exists(claimed_perch / "inbox" / "claimed.msg"),
               "a live start that waited for perch " + std::string(claimed) +
                   "'s lock while a poll claimed the perch must leave the poll's record and "
                   "messages as they are; stderr='" +
                   suite::excerpt(started.err) + "'");
  // Both of the agent's locks are still held here, so the stop cannot have ended by getting them.
  suite::check(fixtures::wait_for([&] { return stop.ended(); }, kLiveStopLimit),
               "live stop must end within " + std::to_string(kLiveStopLimit.count()) +
                   " s while another process holds the agent's perch locks; it was still "
                   "running; " +
                   streams_so_far(stop));
}

}  // namespace scenarios
