// What a chain root does with a copy that does not behave like a sound
// newer tool: one that keeps handing the perch back, one that ends with a
// code of its own, one that takes its time to start, one that takes its
// time to end when stopped. The copies are the suite's stand-in
// (stand_in_copy.h); the chain root is the tool under test.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "extended_scenarios/stand_in_copy.h"
#include "fixtures/background_tool.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/path_text.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"
#include "handoff/contract.h"
#include "platform/process_liveness.h"

namespace scenarios {
namespace {

// A copy that hands back may be tried again, but not again and again.
constexpr std::size_t kMostRunsOfACopyThatHandsBack = 3;
// What the stand-in that ends with a code of its own ends with.
constexpr int kStandInExitCode = 7;

// How long a chain root waits for a copy that does not end when asked to,
// before it ends it: the reference tool's bound (5 s), with a margin for a
// loaded machine.
constexpr std::chrono::seconds kCopyStopBound{5};
constexpr std::chrono::seconds kCopyStopMargin{3};
// How long a chain root listens before the copy that notes its call is
// installed.
constexpr std::chrono::milliseconds kIntervalPartPassed{1500};
// When the caller asks the chain root to stop a second time.
constexpr std::chrono::seconds kSecondRequestAfter{3};

// A file's bytes; empty when it cannot be read.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts a chain root on perch `id`, waits until it has registered and
// installs the stand-in in `mode` as the newer copy.
fixtures::BackgroundTool relaying_root(const std::filesystem::path& home,
                                       const std::filesystem::path& install_dir,
                                       std::string_view id, std::string_view pulse_seconds,
                                       std::string_view mode) {
  fixtures::BackgroundTool root(listen_once(home, id, {"--pulse-interval", pulse_seconds}),
                                "chain root", "failed to start vesk poll");
  wait_for_registration(root, home, id);
  install_stand_in(home, install_dir, mode);
  return root;
}

// Waits until the chain root has started the stand-in in `install_dir`.
void wait_for_stand_in_start(fixtures::BackgroundTool& root,
                             const std::filesystem::path& install_dir) {
  const bool started =
      root.wait_until([&] { return !stand_in_starts(install_dir).empty(); }, kStartLimit);
  suite::check(started, "the chain root must run the copy installed while it listens within " +
                            std::to_string(kStartLimit.count()) + " s; " + streams_so_far(root));
}

// The `arg WORD` lines of a stand-in's call note, in order.
std::string noted_args(const std::string& call) {
  std::string args;
  for (std::size_t at = 0; at < call.size();) {
    const std::size_t end = std::min(call.find('\n', at), call.size() - 1);
    const std::string line = call.substr(at, end + 1 - at);
    if (line.starts_with("arg ")) args += line;
    at = end + 1;
  }
  return args;
}

}  // namespace

void chain_root_stops_relaying_a_copy_that_keeps_handing_back() {
  constexpr std::string_view id = "copy-hands-back";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  auto root = relaying_root(home.path(), install_dir.path(), id, "3", "hands-back");
  wait_for_stand_in_start(root, install_dir.path());
  const bool again_and_again = root.wait_until(
      [&] { return stand_in_starts(install_dir.path()).size() > kMostRunsOfACopyThatHandsBack; },
      kEndLimit);
  const std::size_t runs = stand_in_starts(install_dir.path()).size();
  suite::check(!again_and_again,
               "a chain root whose copy hands the perch back (exit 42) while the manifest still "
               "names it must not run that copy again and again: it ran it " +
                   std::to_string(runs) + " times; " + streams_so_far(root));
  suite::check(root.ended(),
               "a chain root whose copy hands the perch back (exit 42) while the "
               "manifest still names it must end within " +
                   std::to_string(kEndLimit.count()) + " s; " + streams_so_far(root));
}

void chain_root_ends_with_the_exit_code_of_its_copy() {
  constexpr std::string_view id = "copy-exit-code";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  auto root = relaying_root(home.path(), install_dir.path(), id, "3",
                            "exits " + std::to_string(kStandInExitCode));
  const auto result = root.wait(kEndLimit, "failed to wait for vesk poll");
  suite::check(!stand_in_starts(install_dir.path()).empty(),
               "the chain root must run the copy installed while it listens; stderr='" +
                   suite::excerpt(result.err) + "'");
  suite::check_eq(result.code, kStandInExitCode,
                  "the chain root must end with the exit code of its copy (" +
                      std::to_string(kStandInExitCode) + "); stderr='" +
                      suite::excerpt(result.err) + "'");
#ifndef _WIN32
  // A copy that dies of a signal (killed, crashed) ends its root as a
  // shell reports such an end: 128 and the signal's number, never 0.
  constexpr std::string_view killed_id = "copy-killed";
  const auto killed_home = fixtures::make_sandbox_home();
  const auto killed_dir = fixtures::ScenarioDir::create();
  auto killed_root =
      relaying_root(killed_home.path(), killed_dir.path(), killed_id, "600", "ignores-stop");
  wait_for_stand_in_start(killed_root, killed_dir.path());
  ::kill(static_cast<pid_t>(stand_in_starts(killed_dir.path()).front()), SIGKILL);
  const auto killed = killed_root.wait(kEndLimit, "failed to wait for vesk poll");
  suite::check_eq(killed.code, 128 + SIGKILL,
                  "a chain root whose copy is killed (SIGKILL) must end with 128 + 9, as a shell "
                  "reports the copy's end; stderr='" +
                      suite::excerpt(killed.err) + "'");
#endif
}

void chain_root_holds_its_perch_while_its_copy_starts() {
  // The root's first copy, or a copy of the tool that took the perch over
  // and then bubbled to a newer one: either way the perch stays taken until
  // the copy that starts now has taken it over.
  struct Case {
    std::string_view name;
    std::string_view id;
    bool tool_copy_first;
  };
  constexpr Case kCases[] = {
      {"the copy a chain root relays to", "copy-starts-slowly", false},
      {"the copy a chain root relays to after its first copy bubbled", "copy-after-bubble", true},
  };
  for (const Case& c : kCases) {
    const auto home = fixtures::make_sandbox_home();
    const auto first_dir = fixtures::ScenarioDir::create();
    const auto install_dir = fixtures::ScenarioDir::create();
    fixtures::BackgroundTool root(listen_once(home.path(), c.id, {"--pulse-interval", "3"}),
                                  "chain root", "failed to start vesk poll");
    wait_for_registration(root, home.path(), c.id);
    if (c.tool_copy_first) {
      fixtures::install_newer_copy(home.path(), first_dir.path());
      (void)wait_for_takeover(root, home.path(), c.id);
    }
    install_stand_in(home.path(), install_dir.path(), "waits-for-go");
    wait_for_stand_in_start(root, install_dir.path());
    // Refused, the next poll ends at once; admitted, it registers, and the
    // stand-in may then go on (the next poll relays to it too).
    fixtures::BackgroundTool next_poll(listen_once(home.path(), c.id, {"--pulse-interval", "1"}),
                                       "next poll", "failed to start the next vesk poll");
    next_poll.wait_until(
        [&] { return fixtures::listener_pid(home.path(), c.id) == next_poll.pid(); }, kStartLimit);
    fixtures::write_file(stand_in_go_marker(install_dir.path()), "");
    const auto next = next_poll.wait(kEndLimit, "failed to wait for the next vesk poll");
    suite::check(suite::contains(next.err, handoff::kDuplicateMarker),
                 "while " + std::string(c.name) +
                     " has started but not registered, the perch must stay taken: a new poll "
                     "must be refused with DUPLICATE:; got stderr='" +
                     suite::excerpt(next.err) + "'");
    root.wait(kEndLimit, "failed to wait for vesk poll");
  }
}

void ended_chain_root_waits_for_its_copy_and_does_not_exit_0() {
#ifdef _WIN32
  GTEST_SKIP() << "Windows: a request to stop reaches a relaying chain root and its copy as a "
                  "console control event, which the suite cannot send to its tools";
#else
  constexpr std::string_view id = "copy-stops-slowly";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  auto root = relaying_root(home.path(), install_dir.path(), id, "600", "slow-to-stop");
  wait_for_stand_in_start(root, install_dir.path());
  const auto ended = root.terminate("failed to end vesk poll");
  suite::check(fixtures::exists(stand_in_end_marker(install_dir.path())),
               "a chain root that is ended while it relays must wait for its copy to end (the "
               "copy takes a second after the request to stop) before it ends itself; stderr='" +
                   suite::excerpt(ended.err) + "'");
  suite::check_ne(ended.code, 0,
                  "a chain root that was ended while it relays must not exit 0; stderr='" +
                      suite::excerpt(ended.err) + "'");
#endif
}

void chain_root_ends_a_copy_that_does_not_end_when_asked() {
#ifdef _WIN32
  GTEST_SKIP() << "Windows: a request to stop reaches a relaying chain root and its copy as a "
                  "console control event, which the suite cannot send to its tools";
#else
  constexpr std::string_view id = "copy-ignores-stop";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  auto root = relaying_root(home.path(), install_dir.path(), id, "600", "ignores-stop");
  wait_for_stand_in_start(root, install_dir.path());
  const std::int64_t copy = stand_in_starts(install_dir.path()).front();
  ::kill(static_cast<pid_t>(root.pid()), SIGTERM);
  // A second request, as an impatient caller sends one, does not extend
  // the bound: it runs from the first.
  const auto limit = kCopyStopBound + kCopyStopMargin;
  bool ended = fixtures::wait_for([&] { return root.ended(); }, kSecondRequestAfter);
  if (!ended) ::kill(static_cast<pid_t>(root.pid()), SIGTERM);
  ended = ended || fixtures::wait_for([&] { return root.ended(); }, limit - kSecondRequestAfter);
  suite::check(ended,
               "a chain root that is ended while it relays must end a copy that does not "
               "end when asked within " +
                   std::to_string(kCopyStopBound.count()) + " s of the first request, a second " +
                   "one 3 s later notwithstanding, and then end itself; it was still running " +
                   std::to_string(limit.count()) + " s after the first SIGTERM; " +
                   streams_so_far(root));
  suite::check(!platform::process_alive(copy),
               "a chain root that is ended while it relays must not leave its copy running (a "
               "copy that does not end when asked, process " +
                   std::to_string(copy) + "); " + streams_so_far(root));
#endif
}

void relaying_chain_root_passes_each_request_to_stop_on() {
#ifdef _WIN32
  GTEST_SKIP() << "Windows: a request to stop reaches a relaying chain root and its copy as a "
                  "console control event, which the suite cannot send to its tools";
#else
  // A home each: a root that starts while its home's manifest names the
  // copy another root relays to would rightly relay to that copy too.
  std::vector<fixtures::SandboxHome> homes;
  std::vector<fixtures::ScenarioDir> install_dirs;
  std::vector<fixtures::BackgroundTool> roots;
  for (const StopRequest& request : kStopRequests) {
    homes.push_back(fixtures::make_sandbox_home());
    install_dirs.push_back(fixtures::ScenarioDir::create());
    roots.push_back(relaying_root(homes.back().path(), install_dirs.back().path(),
                                  "relay-" + std::string(request.id), "600", "slow-to-stop"));
    wait_for_stand_in_start(roots.back(), install_dirs.back().path());
  }
  for (std::size_t i = 0; i < roots.size(); ++i)
    ::kill(static_cast<pid_t>(roots[i].pid()), kStopRequests[i].signal);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const std::string name(kStopRequests[i].name);
    const auto ended = roots[i].wait(kEndLimit, "failed to wait for vesk poll");
    suite::check(fixtures::exists(stand_in_end_marker(install_dirs[i].path())),
                 "a chain root that is ended by " + name +
                     " while it relays must pass it on and wait for its copy to end before it "
                     "ends itself; stderr='" +
                     suite::excerpt(ended.err) + "'");
    const std::string copy_end = read_text(stand_in_end_marker(install_dirs[i].path()));
    const std::string passed_on =
        "ended by signal " + std::to_string(kStopRequests[i].signal) + "\n";
    suite::check(copy_end == passed_on,
                 "a chain root that is ended by " + name +
                     " while it relays must pass that very signal on to its copy; the copy "
                     "noted '" +
                     copy_end.substr(0, copy_end.find('\n')) + "', expected '" +
                     passed_on.substr(0, passed_on.size() - 1) + "'");
    suite::check_ne(ended.code, 0,
                    "a chain root that was ended by " + name +
                        " while it relays must not exit 0; stderr='" + suite::excerpt(ended.err) +
                        "'");
  }
#endif
}

void chain_root_hands_its_copy_its_arguments_and_environment() {
  constexpr std::string_view id = "copy-notes-call";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  const std::filesystem::path kiv_home = home.path() / "elsewhere-kiv";
  constexpr std::string_view session = "session-for-the-copy";
  // Every option of poll, each of which changes what the copy does.
  const std::vector<std::string_view> root_args = {
      "poll",     id,          "listen", "--once",       "--pulse-interval", "30",     "--live",
      "--psyche", "--timeout", "700",    "--session-id", "option-session",   "--setup"};
  fixtures::ToolCommand command = fixtures::tool_command(home.path());
  for (const std::string_view word : root_args)
    command.arg(word);
  fixtures::BackgroundTool root(command.env(handoff::kTrampolineGuard, "1")
                                    .env(handoff::kKivHome, fixtures::path_text(kiv_home))
                                    .env("VESK_SESSION_ID", session),
                                "chain root", "failed to start vesk poll");
  const bool registered = root.wait_until(
      [&] { return fixtures::exists(kiv_home / "veskery" / id / "info.json"); }, kStartLimit);
  suite::check(registered, "a poll with KIV_HOME=" + fixtures::path_text(kiv_home) +
                               " must register under it within " +
                               std::to_string(kStartLimit.count()) + " s; " + streams_so_far(root));
  // Part of the interval passes first: the copy gets the root's arguments
  // as they were given, not what is left of its interval.
  std::this_thread::sleep_for(kIntervalPartPassed);
  install_stand_in(home.path(), install_dir.path(), "notes-call");
  const auto result = root.wait(kEndLimit, "failed to wait for vesk poll");
  const std::string call = read_text(stand_in_call(install_dir.path()));
  std::string args;
  for (const std::string_view word : root_args)
    args += "arg " + std::string(word) + "\n";
  struct Given {
    std::string_view what;
    std::string lines;
    bool whole;  // the copy's arguments: these and no others, in this order
  };
  const Given kGiven[] = {
      {"the chain root's own arguments, every option of poll among them, and no others", args,
       true},
      {"the chain root's KIV_HOME", "env KIV_HOME=" + fixtures::path_text(kiv_home) + "\n", false},
      {"the chain root's VESK_SESSION_ID", "env VESK_SESSION_ID=" + std::string(session) + "\n",
       false},
      {"VESK_HANDOFF_CHILD=1", "env VESK_HANDOFF_CHILD=1\n", false},
  };
  const std::string copy_args = noted_args(call);
  for (const Given& given : kGiven) {
    const bool got = given.whole ? copy_args == given.lines : suite::contains(call, given.lines);
    suite::check(got, "the copy a chain root relays to must receive " + std::string(given.what) +
                          " ('" + given.lines.substr(0, given.lines.size() - 1) + "'); it got:\n" +
                          call + "stderr='" + suite::excerpt(result.err) + "'");
  }
  suite::check(!suite::contains(call, "held "),
               "the copy a chain root relays to must start able to take each request to stop, "
               "none blocked or ignored; it got:\n" +
                   call);
}

void trampoline_hands_its_copy_its_arguments_and_the_guard_alone() {
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  install_stand_in(home.path(), install_dir.path(), "notes-call");
  const std::vector<std::string_view> args = {"whoami", "--verbose"};
  fixtures::ToolCommand command = fixtures::tool_command(home.path());
  for (const std::string_view word : args)
    command.arg(word);
  const auto result = command.time_limit(kEndLimit).run("failed to run vesk whoami");
  suite::check(!stand_in_starts(install_dir.path()).empty(),
               "with a newer copy pending, vesk whoami must re-execute into it; stderr='" +
                   suite::excerpt(result.err) + "'");
  const std::string call = read_text(stand_in_call(install_dir.path()));
  std::string expected_args;
  for (const std::string_view word : args)
    expected_args += "arg " + std::string(word) + "\n";
  suite::check(noted_args(call) == expected_args,
               "the copy a trampoline re-executes into must get the tool's own arguments and no "
               "others; it got:\n" +
                   call);
  suite::check(suite::contains(call, "env KIV_TRAMPOLINE_GUARD=1\n"),
               "the copy a trampoline re-executes into must get the guard switch set to 1 "
               "('env KIV_TRAMPOLINE_GUARD=1'); it got:\n" +
                   call);
  suite::check(!suite::contains(call, "env VESK_HANDOFF_CHILD="),
               "the copy a trampoline re-executes into is no handoff child: it must not get "
               "VESK_HANDOFF_CHILD, which would let it past the duplicate guard; it got:\n" +
                   call);
}

}  // namespace scenarios
