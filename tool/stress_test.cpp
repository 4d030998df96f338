// Many processes on one perch at the same instant: one listener wins, and
// records stay whole. Each trial starts its processes behind a barrier;
// trials run several at a time, each in a home of its own.
#include <gtest/gtest.h>

#include <barrier>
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

// Runs every command of `commands` in `home` at once.
std::vector<VeskRun> run_at_once(const VeskHome& home,
                                 const std::vector<std::vector<std::string>>& commands) {
  std::vector<VeskRun> runs(commands.size());
  std::barrier start(static_cast<std::ptrdiff_t>(commands.size()));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      runs[i] = home.run(commands[i]);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  return runs;
}

TEST(Stress, OfPollsStartedAtOnceExactlyOneListens) {
  std::atomic<int> double_claims{0};
  std::atomic<int> other_failures{0};
  run_trials([&](int trial) {
    const VeskHome home;
    // The winner listens for 2 s, far longer than the others take to start.
    const std::vector<std::vector<std::string>> polls(
        kProcesses, {"poll", "z", "listen", "--once", "--pulse-interval", "2"});
    int listened = 0;
    for (const VeskRun& run : run_at_once(home, polls)) {
      if (run.code == 0 && contains(run.out, "PULSE_TRIGGER")) {
        ++listened;
      } else if (run.code != 1 || !contains(run.err, "DUPLICATE:")) {
        ++other_failures;
        ADD_FAILURE() << "trial " << trial << ": code " << run.code.value_or(-1) << ": " << run.err;
      }
    }
    if (listened != 1) {
      ++double_claims;
      ADD_FAILURE() << "trial " << trial << ": " << listened << " polls listened";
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
    for (const VeskRun& run : run_at_once(home, commands)) {
      if (run.code != 0) {
        ++failed;
        ADD_FAILURE() << "trial " << trial << ": " << run.err;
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
