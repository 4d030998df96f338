// Every mode a poll can listen in meets the events that can reach it: a
// table of modes, each in a home of its own and all at once, the failing
// cases named. A listener in any mode holds its perch against another
// poll, and a poll in any mode but the handoff child's is refused a perch
// that another listener holds; a listener notices a newer copy however
// the manifest that names it was rewritten.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"
#include "handoff/contract.h"
#include "platform/process_liveness.h"

namespace scenarios {
namespace {

namespace fs = std::filesystem;
using suite::contains;

constexpr std::string_view kModeId = "mode";

// A mode: the poll's options and switches, and whether its home needs a
// newer copy pending (a poll started without the guard then re-executes
// into it, and the copy listens).
struct Mode {
  std::string_view name;
  std::vector<std::string_view> options;
  std::vector<std::pair<std::string_view, std::string_view>> env;
  bool copy_pending;
};

const Mode kModes[] = {
    {"without --once", {"--pulse-interval", "600"}, {{handoff::kTrampolineGuard, "1"}}, false},
    {"--once", {"--once", "--pulse-interval", "600"}, {{handoff::kTrampolineGuard, "1"}}, false},
    {"--setup",
     {"--once", "--setup", "--pulse-interval", "600"},
     {{handoff::kTrampolineGuard, "1"}},
     false},
    {"under a wrapper, no copy pending",
     {"--once", "--pulse-interval", "600"},
     {{handoff::kTrampolineGuard, "1"}, {handoff::kUnderWrapper, "1"}},
     false},
    {"started with a copy pending, which it re-executes into",
     {"--once", "--pulse-interval", "600"},
     {},
     true},
};

// Modes that never listen, only ask: under a wrapper with a copy pending a
// poll defers to the wrapper, but not past a listener that holds its
// perch (the wrapper would start the copy beside it).
const Mode kAskingModes[] = {
    {"under a wrapper, a copy pending",
     {"--once", "--pulse-interval", "600"},
     {{handoff::kTrampolineGuard, "1"}, {handoff::kUnderWrapper, "1"}},
     true},
};

// One home, one perch, two polls: `first` listens, then `second` asks for
// the perch.
struct Meeting {
  std::string name;
  fixtures::SandboxHome home = fixtures::make_sandbox_home();
  fixtures::ScenarioDir install_dir = fixtures::ScenarioDir::create();
  std::unique_ptr<fixtures::BackgroundTool> first;
  std::optional<fixtures::CapturedResult> second;
};

fixtures::ToolCommand poll_in(const Meeting& meeting, const Mode& mode) {
  fixtures::ToolCommand command = fixtures::tool_command(meeting.home.path());
  command.args({"poll", kModeId, "listen"});
  for (const std::string_view option : mode.options)
    command.arg(option);
  for (const auto& [name, value] : mode.env)
    command.env(name, value);
  return command;
}

const Mode kPlainOnce{
    "--once", {"--once", "--pulse-interval", "1"}, {{handoff::kTrampolineGuard, "1"}}, false};

// Whether perch kModeId's record names a live process: the first poll, or the
// copy it re-executed into, holds it.
bool held(const fs::path& home) {
  const std::optional<std::int64_t> pid = fixtures::listener_pid(home, kModeId);
  return pid && platform::process_alive(*pid);
}

}  // namespace

void each_listener_mode_holds_its_perch_and_is_refused_a_held_one() {
  std::vector<std::unique_ptr<Meeting>> meetings;
  std::vector<std::pair<const Mode*, const Mode*>> pairs;
  // The one that listens must not pulse meanwhile; the one that asks ends
  // at once when it is refused, and after a second when it is not.
  const Mode& listening = kModes[1];
  for (const Mode& mode : kModes) {
    pairs.emplace_back(&mode, &kPlainOnce);
    pairs.emplace_back(&listening, &mode);
  }
  for (const Mode& mode : kAskingModes)
    pairs.emplace_back(&listening, &mode);
  for (const auto& [first, second] : pairs) {
    auto meeting = std::make_unique<Meeting>();
    meeting->name = "a poll " + std::string(second->name) + " while a poll " +
                    std::string(first->name) + " listens";
    if (first->copy_pending || second->copy_pending)
      fixtures::install_newer_copy(meeting->home.path(), meeting->install_dir.path());
    meeting->first = std::make_unique<fixtures::BackgroundTool>(
        poll_in(*meeting, *first), "listening poll " + std::string(first->name),
        "failed to start vesk poll");
    meetings.push_back(std::move(meeting));
  }
  std::string failures;
  for (std::size_t i = 0; i < meetings.size(); ++i) {
    Meeting& meeting = *meetings[i];
    const fs::path home = meeting.home.path();
    if (!meeting.first->wait_until([&] { return held(home); }, kStartLimit)) {
      failures += "\n  " + meeting.name + ": the listening poll did not claim the perch within " +
                  std::to_string(kStartLimit.count()) + " s; " + streams_so_far(*meeting.first);
      continue;
    }
    meeting.second =
        poll_in(meeting, *pairs[i].second).time_limit(kEndLimit).run("failed to run vesk poll");
  }
  for (std::size_t i = 0; i < meetings.size(); ++i) {
    Meeting& meeting = *meetings[i];
    if (!meeting.second) continue;
    const fixtures::CapturedResult& second = *meeting.second;
    if (!contains(second.err, handoff::kDuplicateMarker) || second.code != 1) {
      failures += "\n  " + meeting.name + ": it must be refused with DUPLICATE: and exit 1; got " +
                  "exit code " + std::to_string(second.code) + ", stderr='" +
                  suite::excerpt(second.err) + "'";
    }
    (void)meeting.first->terminate("failed to end vesk poll");
  }
  suite::check(failures.empty(),
               "a listener in every mode must hold its perch, and a poll in every mode but the "
               "handoff child's must be refused a perch another listener holds:" +
                   failures);
}

}  // namespace scenarios

namespace scenarios {
namespace {

// Past the file system's resolution of modification times (2 s on FAT,
// the coarsest a tool may meet): a rewrite after this is told by its time
// alone when it keeps the manifest's size.
constexpr std::chrono::milliseconds kPastStampResolution{2500};
// Long enough that no listener pulses before the scenario ends it.
constexpr std::string_view kNoPulse = "60";

// How the newer copy arrives: the manifest rewritten in place or replaced
// by a rename once the copy is whole, or the manifest naming its folder
// first and the copy landing there later, the manifest left as it is.
enum class Rewrite { in_place, by_rename, copy_lands_later };

void write_manifest(const fs::path& home, const fs::path& dir, Rewrite rewrite) {
  const fs::path manifest = home / handoff::kManifestDir / handoff::kManifestFileName;
  if (rewrite != Rewrite::by_rename) {
    fixtures::write_file(manifest, fixtures::manifest_json(dir));
    return;
  }
  const fs::path next = manifest.string() + ".next";
  fixtures::write_file(next, fixtures::manifest_json(dir));
  std::error_code error;
  fs::rename(next, manifest, error);
  suite::check_step(error, "failed to replace the manifest");
}

// A listener that must notice a newer copy: a chain root (the manifest
// named a folder without a copy when it started) or the copy it relays to
// (a second copy comes after the first). A copy is whole before the
// manifest names its folder, as a plugin manager installs it.
struct Notice {
  std::string_view name;
  bool child;
  Rewrite rewrite;
};

const Notice kNotices[] = {
    {"a chain root, the manifest rewritten in place", false, Rewrite::in_place},
    {"a chain root, the manifest replaced by a rename", false, Rewrite::by_rename},
    {"a handoff child, the manifest rewritten in place", true, Rewrite::in_place},
    {"a handoff child, the manifest replaced by a rename", true, Rewrite::by_rename},
    {"a chain root, the copy landing in the folder the manifest already names", false,
     Rewrite::copy_lands_later},
    {"a handoff child, the copy landing in the folder the manifest already names", true,
     Rewrite::copy_lands_later},
};

// Puts a whole copy into `dir` in one step, as a plugin manager moves a
// finished download into place.
void land_copy(const fs::path& staging, const fs::path& dir) {
  const fs::path copy = fixtures::copy_tool_into(staging);
  std::error_code error;
  fs::rename(copy, dir / copy.filename(), error);
  suite::check_step(error, "failed to move the copy into its folder");
}

struct Watch {
  const Notice* notice;
  fixtures::SandboxHome home = fixtures::make_sandbox_home();
  // Folders of one name length, so that every manifest has one size; the
  // first holds no copy ever.
  fixtures::ScenarioDir empty_dir = fixtures::ScenarioDir::create();
  fixtures::ScenarioDir first_dir = fixtures::ScenarioDir::create();
  fixtures::ScenarioDir second_dir = fixtures::ScenarioDir::create();
  fixtures::ScenarioDir staging_dir = fixtures::ScenarioDir::create();
  std::unique_ptr<fixtures::BackgroundTool> root;
  std::int64_t listener = 0;  // who holds the perch before the rewrite
};

// The folder of the copy the listener must notice.
const fs::path& newer_dir(const Watch& watch) {
  return watch.notice->child ? watch.second_dir.path() : watch.first_dir.path();
}

}  // namespace

void listeners_notice_a_newer_copy_in_a_manifest_of_the_same_size() {
  std::vector<std::unique_ptr<Watch>> watches;
  for (const Notice& notice : kNotices) {
    auto watch = std::make_unique<Watch>();
    watch->notice = &notice;
    const fs::path home = watch->home.path();
    // The chain root starts with a manifest naming a folder with no copy.
    write_manifest(home, watch->empty_dir.path(), notice.rewrite);
    watch->root = std::make_unique<fixtures::BackgroundTool>(
        listen_once(home, kModeId, {"--pulse-interval", kNoPulse}),
        "chain root, " + std::string(notice.name), "failed to start vesk poll");
    watches.push_back(std::move(watch));
  }
  for (auto& watch : watches) {
    const fs::path home = watch->home.path();
    wait_for_registration(*watch->root, home, kModeId);
    watch->listener = watch->root->pid();
    if (watch->notice->child) {
      fixtures::copy_tool_into(watch->first_dir.path());
      write_manifest(home, watch->first_dir.path(), watch->notice->rewrite);
      watch->listener = wait_for_takeover(*watch->root, home, kModeId);
    }
    if (watch->notice->rewrite == Rewrite::copy_lands_later)
      write_manifest(home, newer_dir(*watch), Rewrite::in_place);
  }
  std::this_thread::sleep_for(kPastStampResolution);
  for (auto& watch : watches) {
    const fs::path dir = newer_dir(*watch);
    if (watch->notice->rewrite == Rewrite::copy_lands_later) {
      land_copy(watch->staging_dir.path(), dir);
      continue;
    }
    fixtures::copy_tool_into(dir);
    write_manifest(watch->home.path(), dir, watch->notice->rewrite);
  }
  std::string failures;
  for (auto& watch : watches) {
    const fs::path home = watch->home.path();
    const bool noticed = watch->root->wait_until(
        [&] {
          const std::optional<std::int64_t> holder = fixtures::listener_pid(home, kModeId);
          return holder && *holder != watch->listener && *holder != watch->root->pid();
        },
        kStartLimit);
    if (!noticed) {
      failures += "\n  " + std::string(watch->notice->name) +
                  ": no newer copy took the perch over within " +
                  std::to_string(kStartLimit.count()) + " s; " + streams_so_far(*watch->root);
    }
    (void)watch->root->terminate("failed to end vesk poll");
  }
  suite::check(failures.empty(),
               "a listener must notice a newer copy installed while it listens, also when the "
               "manifest keeps its size and only its time tells the rewrite (" +
                   std::to_string(kPastStampResolution.count()) +
                   " ms after the last change), and when the copy lands after the manifest "
                   "named its folder:" +
                   failures);
}

}  // namespace scenarios
