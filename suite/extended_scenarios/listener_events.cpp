// Every mode a lone poll listens in meets the events that reach it:
// messages, each request to stop, and its perch's lock held by another
// process as it ends. A table of modes and events, each cell in a home of
// its own and all at once, the failing cells named. What a caller reads
// from a poll is its stdout: one `<EVENT` line per new message, as the
// message comes, and `PULSE_TRIGGER` when it pulses; nothing else.
#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "extended_scenarios/perch_locks.h"
#include "fixtures/background_tool.h"
#include "fixtures/file_steps.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "handoff/contract.h"
#include "platform/file_lock.h"

namespace scenarios {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using suite::contains;

constexpr std::string_view kEventsId = "events";
constexpr std::string_view kEventStart = "<EVENT";

// The pulse interval of the modes without --once: long enough that every
// message comes before it passes, short enough to end the cell soon.
constexpr std::string_view kInterval = "3";
constexpr std::chrono::seconds kIntervalSpan{3};

struct ListenMode {
  std::string_view name;
  std::vector<std::string_view> options;
  std::vector<std::string_view> switches;  // each set to 1, beside the guard
  bool once;
};

const ListenMode kListenModes[] = {
    {"without --once", {"--pulse-interval", kInterval}, {}, false},
    {"--once", {"--once", "--pulse-interval", "600"}, {}, true},
    {"--setup without --once", {"--setup", "--pulse-interval", kInterval}, {}, false},
    {"--once under a wrapper",
     {"--once", "--pulse-interval", "600"},
     {handoff::kUnderWrapper},
     true},
    {"a handoff child without --once",
     {"--pulse-interval", kInterval},
     {handoff::kHandoffChild},
     false},
};

enum class Event { messages, stop_request, lock_held_as_it_ends };

struct EventCase {
  std::string_view name;
  Event event;
  int signal;  // for a request to stop
};

const EventCase kEvents[] = {
    {"messages in three batches", Event::messages, 0},
#ifndef _WIN32
    {"SIGINT", Event::stop_request, SIGINT},
    {"SIGTERM", Event::stop_request, SIGTERM},
    {"SIGHUP", Event::stop_request, SIGHUP},
#endif
    {"its perch's lock held by another process as it ends", Event::lock_held_as_it_ends, 0},
};

// Messages come in batches, each written in descending name order, so that
// no listing of the inbox comes in the order the messages came. A message
// is a file in the inbox whatever its name: some start with a dot, some
// have no extension.
constexpr int kBatches = 3;
constexpr int kPerBatch = 4;
constexpr milliseconds kBatchGap{300};
// A message's event must be on stdout this soon after its message came,
// and so before a poll without --once pulses (kIntervalSpan after the last
// message): an event held back until the poll ends is missed.
constexpr milliseconds kEventLimit{2000};
// A poll without --once pulses one interval after its last message; later
// than this margin past it, the message did not start the interval again
// but added to it.
constexpr milliseconds kPulseMargin{2000};
// A cell that listened and pulsed while the scenario was busy starting the
// others is started again, up to this many times in all.
constexpr int kMostStarts = 3;
// A poll whose perch's lock another process holds as it ends may give up
// giving the perch back after 5 s; it ends within this limit all the same.
constexpr std::chrono::seconds kLockedEndLimit{10};

std::string message_name(int batch, int n) {
  constexpr std::string_view kShapes[] = {"m%-4.msg", ".m%-3", "m%-2 without extension",
                                          "m%-1.msg"};
  std::string name(kShapes[n % std::size(kShapes)]);
  return name.replace(name.find('%'), 1, std::to_string(batch));
}

struct EventCell {
  const ListenMode* mode;
  const EventCase* event;
  fixtures::SandboxHome home = fixtures::make_sandbox_home();
  std::unique_ptr<fixtures::BackgroundTool> poll;
  std::unique_ptr<std::optional<platform::FileLock>> lock;
  // When the scenario saw each step: the poll registered, the event began
  // (the first message, the request to stop, the lock taken), the last
  // message came, the first event was on stdout, the poll ended.
  std::optional<Clock::time_point> registered, began, last, event_seen, ended;
  Clock::time_point started;
  int starts = 0;
  int batches_sent = 0;
  bool stop_sent = false;
  std::string failure;

  std::string name() const {
    return "a poll " + std::string(mode->name) + " meets " + std::string(event->name);
  }
  fs::path perch() const { return fixtures::perch_dir(home.path(), kEventsId); }
};

fixtures::ToolCommand listen_in(const EventCell& cell) {
  fixtures::ToolCommand command = listen(cell.home.path(), kEventsId, {});
  for (const std::string_view option : cell.mode->options)
    command.arg(option);
  for (const std::string_view name : cell.mode->switches)
    command.env(name, handoff::kSwitchOn);
  return command;
}

void deliver_to(const EventCell& cell, const std::string& file) {
  fixtures::write_file(cell.perch() / "inbox" / file, "a message");
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size()))
    ++found;
  return found;
}

// The first line of `out` that is neither an event nor the pulse.
std::optional<std::string> foreign_line(std::string_view out) {
  while (!out.empty()) {
    const std::size_t end = out.find('\n');
    std::string_view line = out.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && !line.starts_with(kEventStart) && line != handoff::kPulseTrigger)
      return std::string(line);
    if (end == std::string_view::npos) break;
    out.remove_prefix(end + 1);
  }
  return std::nullopt;
}

void fail_cell(EventCell& cell, const std::string& what) {
  if (!cell.failure.empty()) cell.failure += "; ";
  cell.failure += what;
}

// The steps of a cell, taken as their moments come: the scenario looks at
// every cell every few milliseconds, so that each cell's times run from its
// own registration however slowly the others start.
void send_stop(EventCell& cell, int signal) {
#ifndef _WIN32
  ::kill(static_cast<pid_t>(cell.poll->pid()), signal);
#else
  (void)signal;
#endif
  cell.stop_sent = true;
}

void take_lock(EventCell& cell) {
  cell.lock = std::make_unique<std::optional<platform::FileLock>>(hold_perch_lock(cell.perch()));
}

void step(EventCell& cell, Clock::time_point now) {
  if (!cell.registered) {
    const std::optional<std::int64_t> holder = fixtures::listener_pid(cell.home.path(), kEventsId);
    if (!holder || *holder != cell.poll->pid() || cell.poll->ended()) return;
    cell.registered = now;
  }
  const bool output_has_event = contains(cell.poll->output().out, kEventStart);
  if (output_has_event && !cell.event_seen) cell.event_seen = now;
  switch (cell.event->event) {
    case Event::messages:
      while (cell.batches_sent < kBatches &&
             now >= *cell.registered + cell.batches_sent * kBatchGap) {
        for (int n = 0; n < kPerBatch; ++n)
          deliver_to(cell, message_name(cell.batches_sent, n));
        if (cell.batches_sent == 0) cell.began = now;
        cell.last = now;
        ++cell.batches_sent;
      }
      break;
    case Event::stop_request:
      if (!cell.stop_sent) {
        cell.began = now;
        send_stop(cell, cell.event->signal);
      }
      break;
    case Event::lock_held_as_it_ends:
      if (!cell.began) {
        cell.began = now;
        take_lock(cell);
        deliver_to(cell, "while-locked.msg");
      }
#ifndef _WIN32
      // The modes without --once listen on: a request to stop ends them.
      if (!cell.mode->once && cell.event_seen && !cell.stop_sent) send_stop(cell, SIGTERM);
#endif
      break;
  }
}

// How long after the event began a cell may take to end.
Clock::duration end_limit(const EventCell& cell) {
  switch (cell.event->event) {
    case Event::messages:
      return cell.mode->once ? Clock::duration(kEventLimit + milliseconds(1000))
                             : kBatches * kBatchGap + kIntervalSpan + kPulseMargin;
    case Event::stop_request:
      return kStopLimit;
    case Event::lock_held_as_it_ends:
      return kLockedEndLimit + (cell.mode->once ? std::chrono::seconds(0) : kIntervalSpan);
  }
  return kEndLimit;
}

void check_messages(EventCell& cell, const fixtures::CapturedResult& result) {
  if (cell.mode->once) {
    if (result.code != 0 || occurrences(result.out, kEventStart) != 1)
      fail_cell(cell,
                "with --once it must report one message, with one <EVENT line, and exit 0 "
                "at its first new message; got exit code " +
                    std::to_string(result.code));
    if (contains(result.out, handoff::kPulseTrigger))
      fail_cell(cell,
                "a --once poll ended by a message did not pulse: its stdout must not hold "
                "PULSE_TRIGGER, which tells its caller that no message came");
    return;
  }
  if (!cell.event_seen || *cell.event_seen > *cell.began + kEventLimit)
    fail_cell(cell, "the first message's event must be on stdout within " +
                        std::to_string(kEventLimit.count()) +
                        " ms of the message, while the poll listens");
  if (*cell.ended > *cell.last + kIntervalSpan + kPulseMargin)
    fail_cell(cell, "without --once it must pulse one interval (" + std::string(kInterval) +
                        " s) after its last message, within a margin of " +
                        std::to_string(kPulseMargin.count()) + " ms");
  if (result.code != 0 || !contains(result.out, handoff::kPulseTrigger))
    fail_cell(cell, "it must end with PULSE_TRIGGER on stdout and exit 0; got exit code " +
                        std::to_string(result.code));
  for (int batch = 0; batch < kBatches; ++batch) {
    for (int n = 0; n < kPerBatch; ++n) {
      const std::string file = message_name(batch, n);
      const std::size_t events = occurrences(result.out, "file=\"" + file + "\"");
      if (events != 1)
        fail_cell(cell, "each new message must be reported once; " + file + " was reported " +
                            std::to_string(events) + " times");
    }
  }
}

void check_cell(EventCell& cell) {
  if (!cell.registered) {
    fail_cell(cell, "it did not register within " + std::to_string(kStartLimit.count()) + " s");
    return;
  }
  if (!cell.ended) {
    fail_cell(cell, "it was still running " +
                        std::to_string(
                            std::chrono::duration_cast<milliseconds>(end_limit(cell)).count()) +
                        " ms after the event began; it must have ended by then");
    return;
  }
  cell.lock.reset();
  const fixtures::CapturedResult result =
      cell.poll->wait(kEndLimit, "failed to wait for vesk poll");
  if (const auto line = foreign_line(result.out))
    fail_cell(cell, "its stdout must hold nothing but <EVENT lines and PULSE_TRIGGER; it held '" +
                        suite::excerpt(*line) + "'");
  switch (cell.event->event) {
    case Event::messages:
      check_messages(cell, result);
      break;
    case Event::stop_request:
      if (result.code == 0 || contains(result.out, handoff::kPulseTrigger))
        fail_cell(cell,
                  "a poll ended by a request to stop did not pulse: it must not exit 0 "
                  "or write PULSE_TRIGGER; got exit code " +
                      std::to_string(result.code));
      break;
    case Event::lock_held_as_it_ends:
      break;
  }
}

}  // namespace

void each_listener_mode_reports_each_message_once_and_ends_as_it_must() {
  std::vector<std::unique_ptr<EventCell>> cells;
  for (const ListenMode& mode : kListenModes) {
    for (const EventCase& event : kEvents) {
      auto cell = std::make_unique<EventCell>();
      cell->mode = &mode;
      cell->event = &event;
      cells.push_back(std::move(cell));
    }
  }
  const auto start = [](EventCell& cell) {
    cell.poll = std::make_unique<fixtures::BackgroundTool>(listen_in(cell), cell.name(),
                                                           "failed to start vesk poll");
    cell.started = Clock::now();
    ++cell.starts;
  };
  const auto settled = [&](const EventCell& cell, Clock::time_point now) {
    if (cell.ended) return true;
    if (!cell.registered)
      return (cell.poll->ended() && cell.starts == kMostStarts) || now > cell.started + kStartLimit;
    return cell.began && now > *cell.began + end_limit(cell);
  };
  // One cell starts at each look at the others, so that no cell waits on
  // the starts of the rest (under Wine a start takes a second or more).
  std::size_t unstarted = 0;
  for (bool all_settled = false; !all_settled;) {
    std::this_thread::sleep_for(milliseconds(20));
    if (unstarted < cells.size()) start(*cells[unstarted++]);
    all_settled = unstarted == cells.size();
    for (std::size_t i = 0; i < unstarted; ++i) {
      EventCell& cell = *cells[i];
      const auto now = Clock::now();
      if (settled(cell, now)) continue;
      all_settled = false;
      step(cell, now);
      if (!cell.registered && cell.poll->ended()) {
        // It listened and pulsed before the scenario saw it: once more.
        start(cell);
        continue;
      }
      if (cell.registered && cell.poll->ended()) cell.ended = now;
    }
  }
  std::string failures;
  for (auto& cell : cells) {
    check_cell(*cell);
    if (!cell->failure.empty())
      failures += "\n  " + cell->name() + ": " + cell->failure + "; " + streams_so_far(*cell->poll);
    cell->lock.reset();
    (void)cell->poll->terminate("failed to end vesk poll");
  }
  suite::check(failures.empty(),
               "a poll in every mode must report each new message once, as it comes, end as "
               "its mode says, and end on each request to stop without a pulse:" +
                   failures);
}

}  // namespace scenarios
