// Every command that touches a perch, in every state a perch can be in:
// afterwards every message that was there is still there, once, and every
// record is a whole JSON object. A table: each command meets each state in
// a home of its own, all of them at once; the failing cases are named.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/path_text.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "handoff/contract.h"
#include "platform/process_id.h"

namespace scenarios {
namespace {

namespace fs = std::filesystem;
using suite::contains;

constexpr std::string_view kKeptId = "kept";

// Where a state puts a message: the perch's own inbox, which an admitted
// --setup may empty, or anywhere else, which no command may empty.
enum class Place { perch_inbox, elsewhere };

struct Planted {
  std::string content;  // unique in the home
  Place place;
};

// A home laid out in one state; what it planted, and the paths outside
// the data directory that links in it point to, which no command may make.
struct StateHome {
  fixtures::SandboxHome home;
  std::vector<Planted> messages;
  std::vector<fs::path> link_targets;
  std::vector<fs::path> lock_files;  // which every build locks, and none removes
};

fs::path perches(const fs::path& home) {
  return home / handoff::kKivDirName / handoff::kPerchesDirName;
}

void plant(StateHome& state, const fs::path& inbox, std::string_view file, Place place) {
  const std::string content = "message " + fixtures::path_text(inbox / file);
  fixtures::create_directories(inbox);
  fixtures::write_file(inbox / file, content);
  state.messages.push_back({content, place});
}

// A record naming `pid`, as a listener's poll leaves it.
void write_record(const fs::path& perch, std::string_view id, std::int64_t pid,
                  std::string_view state) {
  fixtures::create_directories(perch);
  fixtures::write_file(perch / "ready", "");
  fixtures::write_file(perch / "info.json", R"({"vesk_id":")" + std::string(id) +
                                                R"(","started":"2026-04-19T00:00:00Z",)"
                                                R"("mode":"listen","pid":)" +
                                                std::to_string(pid) +
                                                R"(,"session_id":"test",)"
                                                R"("state":")" +
                                                std::string(state) + R"("})");
}

// Far above any process id a system hands out (Linux's largest is 2^22),
// so that it names no process.
constexpr std::int64_t kGonePid = 2147483000;

struct PerchState {
  std::string_view name;
  void (*lay_out)(StateHome&);
};

// Links planted where the perch's lock, record and `ready` belong, each
// pointing to a file outside the data directory that does not exist: what
// a command does with the perch is its own business then, but it makes no
// file out there (POSIX; Windows lets only some users make links).
constexpr std::string_view kPlantedLinks = "links planted at its lock, record and ready";

void plant_link(StateHome& state, const fs::path& link, std::string_view target_name) {
  // The folder exists, so that only the link keeps a file from being made.
  const fs::path target = state.home.path() / "outside" / target_name;
  fixtures::create_directories(target.parent_path());
  fixtures::create_directories(link.parent_path());
  std::error_code error;
  fs::create_symlink(target, link, error);
  suite::check_step(error, "failed to plant a link at " + link.string());
  state.link_targets.push_back(target);
}

fs::path flat_psyche(const fs::path& home) {
  return perches(home) / (std::string(kKeptId) + "-psyche");
}
fs::path nested_psyche(const fs::path& home) {
  return perches(home) / kKeptId / "nested" / (std::string(kKeptId) + "-psyche");
}

const PerchState kStates[] = {
    {"fresh", [](StateHome&) {}},
    {"messages waiting",
     [](StateHome& s) {
       plant(s, fixtures::perch_dir(s.home.path(), kKeptId) / "inbox", "waiting-1.msg",
             Place::perch_inbox);
       plant(s, fixtures::perch_dir(s.home.path(), kKeptId) / "inbox", "waiting-2.msg",
             Place::perch_inbox);
     }},
    {"a live listener's record",
     [](StateHome& s) {
       const fs::path perch = fixtures::seed_listener(s.home.path(), kKeptId);
       plant(s, perch / "inbox", "waiting.msg", Place::perch_inbox);
     }},
    {"a dead listener's record",
     [](StateHome& s) {
       const fs::path perch = fixtures::perch_dir(s.home.path(), kKeptId);
       write_record(perch, kKeptId, kGonePid, "listener");
       plant(s, perch / "inbox", "waiting.msg", Place::perch_inbox);
     }},
    {"a legacy flat psyche perch",
     [](StateHome& s) {
       const fs::path flat = flat_psyche(s.home.path());
       write_record(flat, std::string(kKeptId) + "-psyche", kGonePid, "psyche");
       plant(s, flat / "inbox", "flat.msg", Place::elsewhere);
     }},
    {"both a flat and a nested psyche perch",
     [](StateHome& s) {
       const fs::path flat = flat_psyche(s.home.path());
       const fs::path nested = nested_psyche(s.home.path());
       write_record(flat, std::string(kKeptId) + "-psyche", kGonePid, "psyche");
       write_record(nested, std::string(kKeptId) + "-psyche", kGonePid, "psyche");
       plant(s, flat / "inbox", "flat-only.msg", Place::elsewhere);
       plant(s, flat / "inbox", "same-name.msg", Place::elsewhere);
       plant(s, nested / "inbox", "nested-only.msg", Place::elsewhere);
       plant(s, nested / "inbox", "same-name.msg", Place::elsewhere);
     }},
    {"a move left half done",
     [](StateHome& s) {
       // The record and one message moved already; the flat perch holds
       // the rest.
       const fs::path flat = flat_psyche(s.home.path());
       const fs::path nested = nested_psyche(s.home.path());
       write_record(nested, std::string(kKeptId) + "-psyche", kGonePid, "psyche");
       plant(s, nested / "inbox", "moved.msg", Place::elsewhere);
       plant(s, flat / "inbox", "not-yet-moved.msg", Place::elsewhere);
     }},
    {"a live agent, messages waiting in its perch and its psyche perch",
     [](StateHome& s) {
       // The agent as the tool itself lays it out.
       (void)fixtures::tool_command(s.home.path())
           .args({"live", "start", kKeptId})
           .time_limit(kEndLimit)
           .run("failed to run vesk live start");
       plant(s, fixtures::perch_dir(s.home.path(), kKeptId) / "inbox", "for-the-agent.msg",
             Place::perch_inbox);
       plant(s, nested_psyche(s.home.path()) / "inbox", "for-the-psyche.msg", Place::elsewhere);
     }},
#ifndef _WIN32
    {kPlantedLinks,
     [](StateHome& s) {
       const fs::path perch = fixtures::perch_dir(s.home.path(), kKeptId);
       plant(s, perch / "inbox", "waiting.msg", Place::perch_inbox);
       plant_link(s, fs::path(perch.string() + std::string(handoff::kLockFileSuffix)),
                  "lock-target");
       plant_link(s, perch / "info.json", "record-target");
       plant_link(s, perch / "ready", "ready-target");
     }},
#endif
};

// What a command must show besides keeping the messages, from its result
// and the state it met.
struct Outcome {
  bool ok = true;
  std::string why;
};

using Expectation = Outcome (*)(std::string_view state, const fixtures::CapturedResult& result,
                                const fs::path& home);

bool met_live_listener(std::string_view state) {
  return state == "a live listener's record";
}

// Whether the command may refuse the perch, or do with it as it sees fit.
bool met_planted_links(std::string_view state) {
  return state == kPlantedLinks;
}

Outcome nothing_more(std::string_view, const fixtures::CapturedResult&, const fs::path&) {
  return {};
}

// `live start` moves a legacy flat psyche perch whose process is gone
// into the agent's perch: the flat one is gone, the nested one has a
// record (unless a live listener holds the agent's perch, which refuses
// the start).
Outcome relocated(std::string_view state, const fixtures::CapturedResult&, const fs::path& home) {
  if (met_live_listener(state) || met_planted_links(state)) return {};
  if (fixtures::exists(flat_psyche(home)))
    return {false,
            "must move the legacy flat psyche perch, whose process is gone; it is still "
            "there"};
  if (!fixtures::exists(nested_psyche(home) / "info.json"))
    return {false, "must leave a record in the nested psyche perch"};
  return {};
}

// A poll that a live listener's record must refuse, and that otherwise
// listens until its pulse.
Outcome refused_or_pulsed(std::string_view state, const fixtures::CapturedResult& result,
                          const fs::path&) {
  if (met_planted_links(state)) return {};
  if (met_live_listener(state)) {
    if (contains(result.err, handoff::kDuplicateMarker) && result.code == 1) return {};
    return {false, "must be refused with DUPLICATE: and exit 1; got exit code " +
                       std::to_string(result.code)};
  }
  if (result.code == 0 && contains(result.out, handoff::kPulseTrigger)) return {};
  return {false, "must listen and end on its pulse (PULSE_TRIGGER, exit 0); got exit code " +
                     std::to_string(result.code)};
}

// A handoff child bypasses the guard: it listens until its pulse whatever
// the record says.
Outcome pulsed(std::string_view state, const fixtures::CapturedResult& result, const fs::path&) {
  if (met_planted_links(state)) return {};
  if (result.code == 0 && contains(result.out, handoff::kPulseTrigger) &&
      !contains(result.err, handoff::kDuplicateMarker))
    return {};
  return {false,
          "must listen and end on its pulse (PULSE_TRIGGER, exit 0), never refused; got "
          "exit code " +
              std::to_string(result.code)};
}

struct Command {
  std::string_view name;
  std::vector<std::string_view> args;
  std::vector<std::pair<std::string_view, std::string_view>> env;
  // An admitted poll with --setup may empty its perch's inbox, once.
  bool may_empty_inbox;
  Expectation expect;
};

const Command kCommands[] = {
    {"poll --once",
     {"poll", kKeptId, "listen", "--once", "--pulse-interval", "1"},
     {{handoff::kTrampolineGuard, "1"}},
     false,
     refused_or_pulsed},
    {"poll --setup",
     {"poll", kKeptId, "listen", "--once", "--setup", "--pulse-interval", "1"},
     {{handoff::kTrampolineGuard, "1"}},
     true,
     refused_or_pulsed},
    {"poll --setup as a handoff child",
     {"poll", kKeptId, "listen", "--once", "--setup", "--pulse-interval", "1"},
     {{handoff::kTrampolineGuard, "1"}, {handoff::kHandoffChild, "1"}},
     false,
     pulsed},
    {"poll under a wrapper",
     {"poll", kKeptId, "listen", "--once", "--pulse-interval", "1"},
     {{handoff::kTrampolineGuard, "1"}, {handoff::kUnderWrapper, "1"}},
     false,
     refused_or_pulsed},
    {"live start", {"live", "start", kKeptId}, {}, false, relocated},
    {"live stop", {"live", "stop", kKeptId}, {}, false, nothing_more},
    {"list", {"list", "--all"}, {}, false, nothing_more},
    {"whoami", {"whoami"}, {{"VESK_SESSION_ID", "test"}}, false, nothing_more},
};

// How long one command may take: a poll pulses after a second, but the
// table starts all of them at once, which under Wine takes its time.
constexpr std::chrono::seconds kCommandLimit = kEndLimit;

std::string read_small_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text;
  char buffer[4096];
  in.read(buffer, sizeof buffer);
  text.assign(buffer, static_cast<std::size_t>(in.gcount()));
  return text;
}

// Every regular file under the home's data directory, not following links.
std::vector<fs::path> data_files(const fs::path& home) {
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path kiv = home / handoff::kKivDirName;
  for (auto it = fs::recursive_directory_iterator(kiv, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
  }
  return files;
}

// The lock files of the agent's perch and of its legacy psyche perch, as
// an earlier command of any build leaves them (a planted link stays).
void plant_lock_files(StateHome& state) {
  for (const std::string& id : {std::string(kKeptId), std::string(kKeptId) + "-psyche"}) {
    const fs::path lock = perches(state.home.path()) / (id + std::string(handoff::kLockFileSuffix));
    std::error_code error;
    if (!fs::exists(fs::symlink_status(lock, error))) {
      fixtures::create_directories(lock.parent_path());
      fixtures::write_file(lock, "");
    }
    state.lock_files.push_back(lock);
  }
}

// What the command did wrong to the home, or empty.
std::string home_faults(const StateHome& state, const Command& command, bool admitted) {
  const std::vector<fs::path> files = data_files(state.home.path());
  std::map<std::string, int> seen;
  std::string faults;
  for (const fs::path& file : files) {
    const std::string text = read_small_file(file);
    if (file.filename() == "info.json") {
      if (!fixtures::is_whole_record(text))
        faults += "; record " + fixtures::path_text(file) + " is no whole JSON object";
    }
    ++seen[text];
  }
  for (const Planted& message : state.messages) {
    const int count = seen[message.content];
    const bool may_go = command.may_empty_inbox && admitted && message.place == Place::perch_inbox;
    if (count == 1 || (count == 0 && may_go)) continue;
    faults += "; '" + message.content + "' is there " + std::to_string(count) + " times";
  }
  for (const fs::path& lock : state.lock_files) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(lock, error)))
      faults += "; it removed the lock file " + fixtures::path_text(lock);
  }
  for (const fs::path& target : state.link_targets) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error)))
      faults += "; it made " + fixtures::path_text(target) + ", where a planted link pointed";
  }
  return faults;
}

struct Cell {
  const PerchState* state;
  const Command* command;
  std::unique_ptr<StateHome> home;
  std::unique_ptr<fixtures::BackgroundTool> run;
};

}  // namespace

void every_command_keeps_every_message_in_every_perch_state() {
  std::vector<Cell> cells;
  for (const Command& command : kCommands) {
    for (const PerchState& state : kStates) {
      auto home = std::make_unique<StateHome>(StateHome{fixtures::make_sandbox_home(), {}, {}, {}});
      state.lay_out(*home);
      plant_lock_files(*home);
      auto tool = fixtures::tool_command(home->home.path());
      for (const std::string_view word : command.args)
        tool.arg(word);
      for (const auto& [name, value] : command.env)
        tool.env(name, value);
      const std::string label = std::string(command.name) + " on " + std::string(state.name);
      auto run = std::make_unique<fixtures::BackgroundTool>(tool, label, "failed to start vesk");
      cells.push_back({&state, &command, std::move(home), std::move(run)});
    }
  }
  std::string failures;
  for (Cell& cell : cells) {
    const fixtures::CapturedResult result = cell.run->wait(kCommandLimit, "failed to run vesk");
    const Outcome outcome = cell.command->expect(cell.state->name, result, cell.home->home.path());
    const bool admitted = !contains(result.err, handoff::kDuplicateMarker);
    std::string faults = home_faults(*cell.home, *cell.command, admitted);
    if (!outcome.ok) faults = "; " + outcome.why + faults;
    if (faults.empty()) {
      // The report shows the runs of the failing cases only.
      const std::string label =
          std::string(cell.command->name) + " on " + std::string(cell.state->name);
      for (const char* key : {" command", " outcome", " stdout", " stderr"})
        suite::forget_note(label + key);
      continue;
    }
    failures += "\n  " + std::string(cell.command->name) + " on " + std::string(cell.state->name) +
                ": " + faults.substr(2) + "; stderr='" + suite::excerpt(result.err) + "'";
  }
  suite::check(failures.empty(),
               "every command that touches a perch must keep every message in it, once, and "
               "leave every record a whole JSON object, whatever state it finds the perch in:" +
                   failures);
}

}  // namespace scenarios
