// Many processes on one perch at the same instant: one listener wins, and
// records stay whole. Each trial starts its processes behind a barrier;
// trials run several at a time, each in a home of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <thread>

#include "testing/vesk_home.h"

namespace {

using namespace tool_testing;

constexpr int kTrials = 50;
constexpr int kTrialsAtOnce = 10;
constexpr int kProcesses = 8;

// Runs `trial` kTrials times, kTrialsAtOnce at a time.
template <class Trial>
void run_trials(Trial trial) {
  for (int first = 0; first < kTrials; first += kTrialsAtOnce) {
    std::vector<std::thread> running;
    for (int t = first; t < first + kTrialsAtOnce; ++t)
      running.emplace_back(trial, t);
    for (std::thread& thread : running)
      thread.join();
  }
}

using Clock = std::chrono::steady_clock;

struct TimedRun {
  VeskRun run;
  Clock::time_point ended;
};

// Runs every command of `commands` in `home` at once.
std::vector<TimedRun> run_at_once(const VeskHome& home,
                                  const std::vector<std::vector<std::string>>& commands) {
  std::vector<TimedRun> runs(commands.size());
  std::barrier start(static_cast<std::ptrdiff_t>(commands.size()));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      runs[i].run = home.run(commands[i]);
      runs[i].ended = Clock::now();
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  return runs;
}

// Each listener listens for exactly the pulse interval after its claim. Two
// that claimed together end together; one that claimed only after the other
// gave the perch back (a start delayed that long by a loaded machine) ends a
// whole interval later, which is no double claim.
constexpr std::chrono::seconds kPulse{2};

TEST(Stress, OfPollsStartedAtOnceExactlyOneListens) {
  std::atomic<int> double_claims{0};
  std::atomic<int> other_failures{0};
  run_trials([&](int trial) {
    const VeskHome home;
    const std::vector<std::vector<std::string>> polls(
        kProcesses,
        {"poll", "z", "listen", "--once", "--pulse-interval", std::to_string(kPulse.count())});
    std::vector<Clock::time_point> listener_ends;
    for (const TimedRun& timed : run_at_once(home, polls)) {
      const VeskRun& run = timed.run;
      if (run.code == 0 && contains(run.out, "PULSE_TRIGGER")) {
        listener_ends.push_back(timed.ended);
      } else if (run.code != 1 || !contains(run.err, "DUPLICATE:")) {
        ++other_failures;
        ADD_FAILURE() << "trial " << trial << ": code " << run.code.value_or(-1) << ": " << run.err;
      }
    }
    std::sort(listener_ends.begin(), listener_ends.end());
    for (std::size_t i = 1; i < listener_ends.size(); ++i) {
      if (listener_ends[i] - listener_ends[i - 1] < kPulse / 2) {
        ++double_claims;
        ADD_FAILURE() << "trial " << trial << ": two polls listened at the same time";
      }
    }
    if (listener_ends.empty()) {
      ++other_failures;
      ADD_FAILURE() << "trial " << trial << ": no poll listened";
    }
  });
  EXPECT_EQ(double_claims, 0);
  EXPECT_EQ(other_failures, 0);
}

TEST(Stress, RecordsStayWholeUnderStartsAndStopsAtOnce) {
  std::atomic<int> malformed{0};
  std::atomic<int> failed{0};
  run_trials([&](int trial) {
    const VeskHome home;
    if (home.run({"live", "start", "z"}).code != 0) {
      ++failed;
      return;
    }
    std::vector<std::vector<std::string>> commands;
    for (int i = 0; i < kProcesses; ++i) {
      commands.push_back({"live", i % 2 ? "stop" : "start", "z"});
    }
    for (const TimedRun& timed : run_at_once(home, commands)) {
      if (timed.run.code != 0) {
        ++failed;
        ADD_FAILURE() << "trial " << trial << ": " << timed.run.err;
      }
    }
    if (!home.record("z").is_object()) {
      ++malformed;
      ADD_FAILURE() << "trial " << trial << ": info.json is no longer a record";
    }
    for (const auto& entry : fs::directory_iterator(home.perches() / "z")) {
      const std::string name = entry.path().filename().string();
      if (name != "info.json" && name != "inbox" && name != "ready" && name != "nested") {
        ++failed;
        ADD_FAILURE() << "trial " << trial << ": left behind: " << name;
      }
    }
  });
  EXPECT_EQ(malformed, 0);
  EXPECT_EQ(failed, 0);
}

}  // namespace
