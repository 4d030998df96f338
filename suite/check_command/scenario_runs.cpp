#include "check_command/scenario_runs.h"

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <utility>

#include "check_command/summary.h"
#include "check_command/tied_set.h"
#include "platform/process.h"
#include "platform/regular_file.h"
#include "platform/stop_request.h"

namespace check_command {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often the runs are looked at; a stop request ends the wait at once.
constexpr milliseconds kTick{20};
// How long a scenario that was asked to stop has to end its tools and
// remove its directories before it is ended at once: interrupted scenarios
// clean up in well under a second, but a loaded machine running many at
// once slows them down.
constexpr std::chrono::seconds kStopGrace{20};
// A report is some kilobytes (the sets cut what they quote of a tool's
// output); far beyond any real one, and small enough that every scenario's
// report may wait for the merge.
constexpr std::size_t kMaxReportBytes = std::size_t{1} << 20;

struct Run {
  std::size_t index = 0;
  platform::RunningProcess process;
  Clock::time_point started;
  std::optional<Clock::time_point> asked_to_stop;
  bool timed_out = false;
  bool ended_at_once = false;
  // Where its report is taken from: under a tie, as soon as it is there
  // (the tie waits for that before it ends); otherwise once the run ended.
  fs::path report;
  std::optional<fs::path> hand_over;  // the tie's folder
  bool report_taken = false;
  bool report_too_large = false;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A suite's index tells the runs of one scenario against several builds
// apart.
fs::path report_path(const RunPlan& plan, const Scenario& scenario) {
  return plan.reports_dir / (std::string(plan.suites[scenario.set].set) + "-" +
                             std::to_string(scenario.set) + "-" + scenario.name + ".xml");
}

std::string with_final_newline(std::string text) {
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  return text;
}

// The last line of a stream, without its line end.
std::string_view last_line(std::string_view text) {
  while (text.ends_with('\n') || text.ends_with('\r'))
    text.remove_suffix(1);
  const std::size_t end = text.rfind('\n');
  return end == std::string_view::npos ? text : text.substr(end + 1);
}

// Why a run that wrote no report failed. Status 2 is a set's refusal (or
// the tie's), said in one line on stderr: a build gone since the check
// started, a temporary directory that cannot be made.
std::string failure_without_report(const std::error_code& error,
                                   const platform::ProcessResult& result) {
  if (error) return "could not be followed: " + error.message();
  if (!result.exit_code) return "ended by a signal";
  std::string failure = "ended with status " + std::to_string(*result.exit_code);
  if (*result.exit_code == 2 && !last_line(result.err).empty())
    failure += ": " + std::string(last_line(result.err));
  return failure;
}

// What a run wrote to a stream, as far as it was kept, and a line that
// says what was left out.
std::string shown(std::string kept, std::uint64_t size, std::string_view stream,
                  std::string_view scenario) {
  std::string text = with_final_newline(std::move(kept));
  if (size > kKeptRunStreamBytes) {
    text += "vesk-handoff-check: " + std::string(scenario) + " wrote " + std::to_string(size) +
            " bytes to " + std::string(stream) + "; the first " +
            std::to_string(kKeptRunStreamBytes) + " are shown\n";
  }
  return text;
}

class Runner {
 public:
  Runner(const RunPlan& plan, std::span<const Scenario> scenarios, platform::StopSignals& stop)
      : plan_(plan), scenarios_(scenarios), stop_(stop), outcomes_(scenarios.size()) {}

  std::vector<Outcome> run(std::optional<int>& stopped) {
    std::size_t next = 0;
    while ((next < scenarios_.size() && starting()) || !running_.empty()) {
      // A request that came while the scenarios were selected, or since the
      // last look, is taken before anything more starts.
      if (const std::optional<int> signal = stop_.wait_for(milliseconds(0))) on_stop(*signal);
      while (starting() && next < scenarios_.size() && running_.size() < plan_.jobs)
        start(next++);
      if (const std::optional<int> signal = stop_.wait_for(kTick)) on_stop(*signal);
      const Clock::time_point now = Clock::now();
      for (std::size_t i = 0; i < running_.size();) {
        if (running_[i].hand_over && !running_[i].report_taken) take_report(running_[i]);
        if (running_[i].process.wait_for_exit(now)) {
          finish(running_[i]);
          running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          watch_time(running_[i], now);
          ++i;
        }
      }
    }
    stopped = stop_.received();
    return std::move(outcomes_);
  }

 private:
  bool starting() const {
    return !stop_.received() && !(plan_.max_failures && failures_ >= *plan_.max_failures);
  }

  void start(std::size_t index) {
    const Scenario& scenario = scenarios_[index];
    const SuiteRun& suite = plan_.suites[scenario.set];
    std::vector<std::string> args = {
        "--tool=" + suite.tool, "--gtest_filter=" + std::string(suite.set) + "." + scenario.name};
    if (suite.copy) args.push_back("--copy=" + *suite.copy);
    args.insert(args.end(), plan_.passed_on.begin(), plan_.passed_on.end());
    Run run{index, {}, Clock::now(), std::nullopt, false, false, {}, std::nullopt, false};
    platform::ProcessOptions options{suite.executable, {}, {}, std::nullopt};
    if (plan_.tie.empty()) {
      run.report = report_path(plan_, scenario);
      args.push_back("--gtest_output=xml:" + run.report.string());
      options.args = std::move(args);
    } else {
      run.hand_over = hand_over_dir(plan_.reports_dir);
      run.report = handed_report(*run.hand_over);
      options.program = plan_.tie;
      options.args = tied_arguments(suite.executable, args, run.hand_over);
    }
    options.ends_with_this_process = true;
    options.kept_stream_bytes = kKeptRunStreamBytes;
    if (auto error = platform::start_process(options, run.process)) {
      Outcome& outcome = outcomes_[index];
      outcome.status = Status::failed;
      outcome.failure = "cannot run " + suite.executable.string() + ": " + error.message();
      outcome.failure_without_report = outcome.failure;
      report(index, {});
      return;
    }
    running_.push_back(std::move(run));
  }

  // A request to stop goes to every running scenario once; a second one
  // ends them at once.
  void on_stop(int signal) {
    const bool first = !stop_requested_;
    stop_.note(signal);
    stop_requested_ = true;
    for (Run& run : running_) {
      if (!first) {
        end_at_once(run);
        continue;
      }
      // Where it cannot be passed on, the scenario got it from the console.
      (void)platform::pass_stop_request(run.process, signal);
      run.asked_to_stop = Clock::now();
    }
  }

  void end_at_once(Run& run) {
    if (run.ended_at_once) return;
    run.ended_at_once = true;
    (void)run.process.terminate(milliseconds(0));
  }

  void watch_time(Run& run, Clock::time_point now) {
    if (run.asked_to_stop) {
      if (now - *run.asked_to_stop >= kStopGrace) end_at_once(run);
      return;
    }
    if (!plan_.timeout || now - run.started < *plan_.timeout) return;
    run.timed_out = true;
    run.asked_to_stop = now;
    if (!platform::pass_stop_request(run.process, SIGTERM)) end_at_once(run);
  }

  // Reads the run's report and removes it, once it is there.
  void take_report(Run& run) {
    platform::RegularFileRead read = platform::read_regular_file(run.report, kMaxReportBytes);
    if (read.status == platform::RegularFileRead::Status::missing) return;
    std::error_code ignored;
    fs::remove(run.report, ignored);
    run.report_taken = true;
    run.report_too_large = read.status == platform::RegularFileRead::Status::too_large;
    if (read.status == platform::RegularFileRead::Status::ok)
      outcomes_[run.index].xml = std::move(read.bytes);
  }

  void finish(Run& run) {
    platform::ProcessResult result;
    const std::error_code error = run.process.finish(result);
    Outcome& outcome = outcomes_[run.index];
    outcome.seconds = seconds_since(run.started);
    if (!run.report_taken) take_report(run);
    // A tie that was ended at once could not remove its folder.
    std::error_code ignored;
    if (run.hand_over) fs::remove_all(*run.hand_over, ignored);
    if (run.timed_out) {
      outcome.status = Status::timed_out;
      outcome.failure = "timed out after " + std::to_string(plan_.timeout->count()) + " s";
    } else if (stop_requested_) {
      outcome.status = Status::interrupted;
      result.out.clear();  // what it says of its clean-up is on stderr
      result.out_size = 0;
    } else if (run.report_too_large) {
      outcome.status = Status::failed;
      outcome.failure = "its report is over the " + std::to_string(kMaxReportBytes) +
                        " bytes the check command reads of one";
    } else if (!error && result.exit_code == 0) {
      outcome.status =
          outcome.xml.find("<skipped") != std::string::npos ? Status::skipped : Status::passed;
    } else {
      outcome.status = Status::failed;
      outcome.failure = first_failure_line(outcome.xml);
      if (outcome.failure.empty()) outcome.failure = failure_without_report(error, result);
    }
    if ((outcome.status == Status::failed || outcome.status == Status::timed_out) &&
        outcome.xml.empty()) {
      outcome.failure_without_report = outcome.failure;
    }
    if (outcome.status == Status::failed || outcome.status == Status::timed_out) ++failures_;
    report(run.index, std::move(result));
  }

  // Its line, and what a failed, timed-out or interrupted run wrote: printed
  // and let go, so that the command holds no scenario's output for long.
  void report(std::size_t index, platform::ProcessResult written) {
    const Outcome& outcome = outcomes_[index];
    const Scenario& scenario = scenarios_[index];
    const std::string& suite = plan_.suites[scenario.set].name;
    std::string text = progress_line(++done_, scenarios_.size(), outcome, suite, scenario.name);
    std::string err;
    if (outcome.status == Status::failed || outcome.status == Status::timed_out ||
        outcome.status == Status::interrupted) {
      const std::string name = suite + "." + scenario.name;
      text += shown(std::move(written.out), written.out_size, "stdout", name);
      err = shown(std::move(written.err), written.err_size, "stderr", name);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
  }

  const RunPlan& plan_;
  std::span<const Scenario> scenarios_;
  platform::StopSignals& stop_;
  std::vector<Outcome> outcomes_;
  std::vector<Run> running_;
  std::size_t done_ = 0;
  unsigned failures_ = 0;
  bool stop_requested_ = false;
};

}  // namespace

std::vector<Outcome> run_scenarios(const RunPlan& plan, std::span<const Scenario> scenarios,
                                   platform::StopSignals& stop, std::optional<int>& stopped) {
  return Runner(plan, scenarios, stop).run(stopped);
}

}  // namespace check_command
