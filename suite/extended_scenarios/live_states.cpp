// Every `live` command in every state of locks and listeners it can meet:
// `live start`, `live stop ID`, `live stop --all`, and `live start`
// relocating a legacy flat psyche perch into the nested one that an earlier
// start laid out. A table: each cell in a home of its own, all at once,
// each agent started by the tool first; the failing cells are named.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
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
#include "fixtures/path_text.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "platform/process_id.h"

namespace scenarios {
namespace {

namespace fs = std::filesystem;
using suite::contains;

// The agent a cell's command is about. With several agents, the one that
// cannot be stopped sorts between the other two, so that a tool stopping
// them in either order meets one after it.
constexpr std::string_view kLiveAgent = "agent";
constexpr std::string_view kStuckAgent = "held-agent";
constexpr std::string_view kLastAgent = "other-agent";

enum class LiveVerb { start, stop_one, stop_all, relocate };

struct LiveCommand {
  LiveVerb verb;
  std::string_view name;
  std::vector<std::string_view> args;
};

const LiveCommand kLiveCommands[] = {
    {LiveVerb::start, "live start", {"live", "start", kLiveAgent}},
    {LiveVerb::stop_one, "live stop ID", {"live", "stop", kLiveAgent}},
    {LiveVerb::stop_all, "live stop --all", {"live", "stop", "--all"}},
    {LiveVerb::relocate, "relocation by live start", {"live", "start", kLiveAgent}},
};

// What else is going on when the command runs. The locks are held from
// before the command starts until it has ended, but for the claim: the
// suite holds the agent's perch's lock, registers a listener of its own
// while the command waits (as a poll of another build would), and lets go.
enum class LiveState {
  quiet,
  agent_lock_held,
  psyche_lock_held,
  flat_lock_held,
  poll_listening,
  claimed_while_waiting,
  one_of_several_unstoppable,
};

std::string_view state_name(LiveState state) {
  switch (state) {
    case LiveState::quiet:
      return "nothing else";
    case LiveState::agent_lock_held:
      return "the agent's perch's lock held";
    case LiveState::psyche_lock_held:
      return "the psyche perch's lock held";
    case LiveState::flat_lock_held:
      return "the legacy flat perch's lock held";
    case LiveState::poll_listening:
      return "a poll listening on the agent's perch";
    case LiveState::claimed_while_waiting:
      return "a poll claiming the agent's perch while the command waits";
    case LiveState::one_of_several_unstoppable:
      return "three agents, the middle one's psyche perch's lock held";
  }
  return "";
}

// What `list` shows of an agent once the command (and a listening poll)
// has ended: named online, not named, or either.
enum class Shown { live, stopped, either };

// What becomes of the legacy flat psyche perch of a relocation.
enum class Flat { either, merged, untouched };

struct LiveCase {
  LiveVerb verb;
  LiveState state;
  Shown agent;
  Flat flat = Flat::either;
  Shown stuck = Shown::either;  // kStuckAgent, of several agents
  Shown last = Shown::either;   // kLastAgent, of several agents
};

// A stop that cannot have both locks changes nothing; a start that fails
// changes nothing of the agent an earlier start made; a poll that claimed
// the perch keeps it (checked for every cell below), so the agent is
// whatever its listener makes of it. A plain stop is the three agents' cell,
// a plain start the twenty's.
const LiveCase kLiveCases[] = {
    {LiveVerb::start, LiveState::agent_lock_held, Shown::live},
    {LiveVerb::start, LiveState::psyche_lock_held, Shown::live},
    {LiveVerb::start, LiveState::poll_listening, Shown::either},
    {LiveVerb::start, LiveState::claimed_while_waiting, Shown::either},
    {LiveVerb::stop_one, LiveState::agent_lock_held, Shown::live},
    {LiveVerb::stop_one, LiveState::psyche_lock_held, Shown::live},
    {LiveVerb::stop_one, LiveState::poll_listening, Shown::stopped},
    {LiveVerb::stop_one, LiveState::claimed_while_waiting, Shown::either},
    {LiveVerb::stop_one, LiveState::one_of_several_unstoppable, Shown::stopped, Flat::either,
     Shown::live, Shown::live},
    {LiveVerb::stop_all, LiveState::agent_lock_held, Shown::live},
    {LiveVerb::stop_all, LiveState::psyche_lock_held, Shown::live},
    {LiveVerb::stop_all, LiveState::poll_listening, Shown::stopped},
    {LiveVerb::stop_all, LiveState::claimed_while_waiting, Shown::either},
    {LiveVerb::stop_all, LiveState::one_of_several_unstoppable, Shown::stopped, Flat::either,
     Shown::live, Shown::stopped},
    {LiveVerb::relocate, LiveState::quiet, Shown::live, Flat::merged},
    {LiveVerb::relocate, LiveState::agent_lock_held, Shown::live},
    {LiveVerb::relocate, LiveState::psyche_lock_held, Shown::live},
    {LiveVerb::relocate, LiveState::flat_lock_held, Shown::live, Flat::untouched},
    {LiveVerb::relocate, LiveState::poll_listening, Shown::either},
    {LiveVerb::relocate, LiveState::claimed_while_waiting, Shown::either},
};

const LiveCommand& command_of(LiveVerb verb) {
  return *std::find_if(std::begin(kLiveCommands), std::end(kLiveCommands),
                       [&](const LiveCommand& command) { return command.verb == verb; });
}

bool starts(LiveVerb verb) {
  return verb == LiveVerb::start || verb == LiveVerb::relocate;
}

fs::path agent_perch(const fs::path& home, std::string_view id) {
  return fixtures::perch_dir(home, id);
}
fs::path psyche_perch(const fs::path& home, std::string_view id) {
  return agent_perch(home, id) / "nested" / (std::string(id) + "-psyche");
}
fs::path legacy_perch(const fs::path& home) {
  return fixtures::perch_dir(home, std::string(kLiveAgent) + "-psyche");
}

// Far above any process id a system hands out (Linux's largest is 2^22).
constexpr std::int64_t kEndedPid = 2147483000;

// A message the suite put down, by its content (unique in the home).
struct LiveMessage {
  std::string content;
  bool in_psyche_inbox;  // the nested psyche perch's, or the legacy one's
};

struct LiveCell {
  const LiveCase* row;
  std::string label;
  fixtures::SandboxHome home;
  std::vector<std::string_view> agents;
  std::vector<LiveMessage> messages = {};
  std::vector<std::optional<platform::FileLock>> locks = {};       // held until the command ended
  std::vector<std::optional<platform::FileLock>> claim_lock = {};  // let go once claimed
  std::unique_ptr<fixtures::BackgroundTool> poll = {};
  std::set<fs::path> laid_out = {};  // the files before the command
  std::unique_ptr<fixtures::BackgroundTool> run = {};
  std::vector<std::string> run_labels = {};
};

void put_message(LiveCell& cell, const fs::path& inbox, std::string_view file, bool psyche) {
  const std::string content = "message " + fixtures::path_text(inbox / file);
  fixtures::create_directories(inbox);
  fixtures::write_file(inbox / file, content);
  cell.messages.push_back({content, psyche});
}

std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every regular file below `dir` (below it at any depth, or in it alone),
// links not followed.
std::vector<fs::path> files_below(const fs::path& dir, bool recursive) {
  std::vector<fs::path> files;
  std::error_code error;
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(dir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
    }
  } else {
    for (auto it = fs::directory_iterator(dir, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
    }
  }
  return files;
}

std::map<std::string, int> contents_below(const fs::path& dir, bool recursive) {
  std::map<std::string, int> seen;
  for (const fs::path& file : files_below(dir, recursive))
    ++seen[text_of(file)];
  return seen;
}

bool under(const fs::path& path, const fs::path& dir) {
  const auto [end, _] = std::mismatch(dir.begin(), dir.end(), path.begin(), path.end());
  return end == dir.end();
}

// The home as the cell's state has it before the command: its agents
// started, its messages put down, a legacy flat psyche perch for a
// relocation.
void lay_out(LiveCell& cell) {
  const fs::path home = cell.home.path();
  put_message(cell, agent_perch(home, kLiveAgent) / "inbox", "agent.msg", false);
  put_message(cell, psyche_perch(home, kLiveAgent) / "inbox", "nested-only.msg", true);
  if (cell.row->verb != LiveVerb::relocate) return;
  put_message(cell, psyche_perch(home, kLiveAgent) / "inbox", "same-name.msg", true);
  const fs::path flat = legacy_perch(home);
  fixtures::create_directories(flat);
  fixtures::write_file(flat / "ready", "");
  fixtures::write_file(flat / "info.json", R"({"vesk_id":")" + std::string(kLiveAgent) +
                                               R"(-psyche","mode":"poll","pid":)" +
                                               std::to_string(kEndedPid) + R"(,"state":"psyche"})");
  put_message(cell, flat / "inbox", "flat-only.msg", true);
  put_message(cell, flat / "inbox", "same-name.msg", true);
}

void hold_state_locks(LiveCell& cell) {
  const fs::path home = cell.home.path();
  switch (cell.row->state) {
    case LiveState::agent_lock_held:
      cell.locks.push_back(hold_perch_lock(agent_perch(home, kLiveAgent)));
      break;
    case LiveState::psyche_lock_held:
      cell.locks.push_back(hold_perch_lock(psyche_perch(home, kLiveAgent)));
      break;
    case LiveState::flat_lock_held:
      cell.locks.push_back(hold_perch_lock(legacy_perch(home)));
      break;
    case LiveState::one_of_several_unstoppable:
      cell.locks.push_back(hold_perch_lock(psyche_perch(home, kStuckAgent)));
      break;
    case LiveState::claimed_while_waiting:
      cell.claim_lock.push_back(hold_perch_lock(agent_perch(home, kLiveAgent)));
      break;
    case LiveState::quiet:
    case LiveState::poll_listening:
      break;
  }
}

std::unique_ptr<fixtures::BackgroundTool> start_run(LiveCell& cell, fixtures::ToolCommand command,
                                                    const std::string& what) {
  const std::string label = cell.label + ": " + what;
  cell.run_labels.push_back(label);
  return std::make_unique<fixtures::BackgroundTool>(command, label, "failed to start vesk");
}

// Starts the cell's agents with the tool, all cells at once.
void start_agents(std::vector<std::unique_ptr<LiveCell>>& cells) {
  std::vector<std::unique_ptr<fixtures::BackgroundTool>> starts;
  for (auto& cell : cells) {
    for (const std::string_view id : cell->agents) {
      starts.push_back(
          start_run(*cell, fixtures::tool_command(cell->home.path()).args({"live", "start", id}),
                    "earlier live start " + std::string(id)));
    }
  }
  for (auto& start : starts)
    (void)start->wait(kEndLimit, "failed to run vesk live start");
}

// Whether `list`'s output has a line `TAG:ID` for `id`.
bool listed(std::string_view out, std::string_view id) {
  std::istringstream lines{std::string(out)};
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.rfind(':');
    if (colon != std::string::npos && line.substr(colon + 1) == id) return true;
  }
  return false;
}

std::string shown_faults(std::string_view list_out, std::string_view id, Shown expected) {
  if (expected == Shown::either) return {};
  const bool named = listed(list_out, id);
  if (expected == Shown::live && !named)
    return "; agent " + std::string(id) + " must still be live (`list` names it), and is not";
  if (expected == Shown::stopped && named)
    return "; agent " + std::string(id) +
           " must be stopped (`list` no longer names it), and is "
           "still named";
  return {};
}

std::string message_faults(const LiveCell& cell) {
  const fs::path home = cell.home.path();
  const std::map<std::string, int> everywhere = contents_below(home, true);
  const std::map<std::string, int> in_psyche_inbox =
      contents_below(psyche_perch(home, kLiveAgent) / "inbox", false);
  std::string faults;
  for (const LiveMessage& message : cell.messages) {
    const auto count = [&](const std::map<std::string, int>& seen) {
      const auto found = seen.find(message.content);
      return found == seen.end() ? 0 : found->second;
    };
    if (count(everywhere) != 1) {
      faults += "; '" + message.content + "' is there " + std::to_string(count(everywhere)) +
                " times, not once";
    } else if (cell.row->flat == Flat::merged && message.in_psyche_inbox &&
               count(in_psyche_inbox) != 1) {
      faults += "; '" + message.content +
                "' must be a file of the nested psyche perch's inbox/ after the merge, and is "
                "elsewhere";
    }
  }
  for (const fs::path& file : files_below(home / ".kiv", true)) {
    if (file.filename() == "info.json" && !fixtures::is_whole_record(text_of(file)))
      faults += "; record " + fixtures::path_text(file) + " is no whole JSON object";
  }
  return faults;
}

std::string flat_faults(const LiveCell& cell) {
  const fs::path flat = legacy_perch(cell.home.path());
  switch (cell.row->flat) {
    case Flat::either:
      return {};
    case Flat::merged:
      if (!fixtures::exists(flat)) return {};
      return "; the legacy flat psyche perch, its process gone, must be merged into the nested "
             "one; it is still there";
    case Flat::untouched:
      for (const char* file : {"flat-only.msg", "same-name.msg"}) {
        if (!fixtures::exists(flat / "inbox" / file))
          return "; nothing of the legacy flat psyche perch may move while another process "
                 "holds its lock " +
                 fixtures::path_text(perch_lock_file(flat)) + "; its inbox/" + file + " moved";
      }
      return {};
  }
  return {};
}

std::string cell_faults(const LiveCell& cell, std::string_view list_out) {
  const fs::path home = cell.home.path();
  std::string faults = shown_faults(list_out, kLiveAgent, cell.row->agent);
  if (cell.row->state == LiveState::one_of_several_unstoppable) {
    faults += shown_faults(list_out, kStuckAgent, cell.row->stuck);
    faults += shown_faults(list_out, kLastAgent, cell.row->last);
  }
  if (cell.row->state == LiveState::claimed_while_waiting &&
      fixtures::listener_pid(home, kLiveAgent) != platform::current_process_id()) {
    faults +=
        "; the listener that claimed the perch while the command waited for its lock must keep "
        "its registration (info.json naming pid " +
        std::to_string(platform::current_process_id()) + ")";
  }
  if (starts(cell.row->verb)) {
    const fs::path legacy = legacy_perch(home);
    for (const fs::path& file : cell.laid_out) {
      if (!under(file, legacy) && !fixtures::exists(file)) {
        faults += "; a live start must remove nothing that was there before it ran; " +
                  fixtures::path_text(file) + " is gone";
        break;
      }
    }
  }
  return faults + flat_faults(cell) + message_faults(cell);
}

}  // namespace

void every_live_command_meets_every_lock_and_listener_state() {
  std::vector<std::unique_ptr<LiveCell>> cells;
  for (const LiveCase& row : kLiveCases) {
    auto cell = std::make_unique<LiveCell>(LiveCell{
        .row = &row,
        .label =
            std::string(command_of(row.verb).name) + " with " + std::string(state_name(row.state)),
        .home = fixtures::make_sandbox_home(),
        .agents = {kLiveAgent},
    });
    if (row.state == LiveState::one_of_several_unstoppable)
      cell->agents = {kLiveAgent, kStuckAgent, kLastAgent};
    cells.push_back(std::move(cell));
  }
  start_agents(cells);
  for (auto& cell : cells) {
    lay_out(*cell);
    hold_state_locks(*cell);
    if (cell->row->state == LiveState::poll_listening) {
      cell->poll =
          start_run(*cell, listen_once(cell->home.path(), kLiveAgent, {"--pulse-interval", "600"}),
                    "poll listening");
    }
  }
  for (auto& cell : cells) {
    if (cell->poll) wait_for_registration(*cell->poll, cell->home.path(), kLiveAgent);
    for (const fs::path& file : files_below(cell->home.path(), true))
      cell->laid_out.insert(file);
  }
  for (auto& cell : cells) {
    fixtures::ToolCommand command = fixtures::tool_command(cell->home.path());
    for (const std::string_view word : command_of(cell->row->verb).args)
      command.arg(word);
    cell->run = start_run(*cell, command, "command");
  }
  std::this_thread::sleep_for(kHeldFor);
  for (auto& cell : cells) {
    if (cell->claim_lock.empty()) continue;
    fixtures::seed_listener(cell->home.path(), kLiveAgent);
    cell->claim_lock.clear();
  }
  for (auto& cell : cells)
    (void)cell->run->wait(kEndLimit, "failed to run vesk");
  for (auto& cell : cells) {
    cell->locks.clear();
    if (!cell->poll) continue;
    // A message ends the --once poll, which then gives the perch back.
    put_message(*cell, agent_perch(cell->home.path(), kLiveAgent) / "inbox", "ends-poll.msg",
                false);
  }
  for (auto& cell : cells) {
    if (cell->poll) (void)cell->poll->wait(kEndLimit, "failed to run vesk poll");
  }
  std::vector<std::unique_ptr<fixtures::BackgroundTool>> lists;
  for (auto& cell : cells)
    lists.push_back(
        start_run(*cell, fixtures::tool_command(cell->home.path()).arg("list"), "list"));
  std::string failures;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const LiveCell& cell = *cells[i];
    const fixtures::CapturedResult listing = lists[i]->wait(kEndLimit, "failed to run vesk list");
    const std::string faults = cell_faults(cell, listing.out);
    if (faults.empty()) {
      // The report shows the runs of the failing cells only.
      for (const std::string& label : cell.run_labels) {
        for (const char* key : {" command", " outcome", " stdout", " stderr"})
          suite::forget_note(label + key);
      }
      continue;
    }
    const fixtures::CapturedResult result = cell.run->wait(kEndLimit, "failed to run vesk");
    failures += "\n  " + cell.label + ": " + faults.substr(2) + "; stderr='" +
                suite::excerpt(result.err) + "'";
  }
  suite::check(failures.empty(),
               "a live command must stop, start and relocate as promised whatever locks and "
               "listeners it meets: a stop or a start changes nothing without both locks, a "
               "claimed perch stays claimed, --all goes on past an agent it could not stop, a "
               "relocation waits for the legacy perch's lock and merges its inbox:" +
                   failures);
}

}  // namespace scenarios
