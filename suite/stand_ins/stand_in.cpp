// A copy of vesk that misbehaves on purpose or takes its time, which the
// extended scenarios install under the tool's own file name where a real
// copy cannot show what they check. The tool under test runs it as it would
// run a newer copy of itself (with its own arguments), so it reads what to
// do from the file `stand_in_mode` beside itself:
//   hands-back    exits 42, as a copy that hands the perch back
//   exits N       exits with code N
//   waits-for-go  waits until a file `go` appears beside it, then exits 0
//   slow-to-stop  waits for a request to stop, takes a second, writes
//                 `ended` beside it (`ended by signal N`) and exits with
//                 128 + the signal
//   ignores-stop  holds every request to stop and waits, until it is
//                 killed (or a minute has passed)
//   notes-call    writes its arguments, the variables a copy must get and
//                 the requests to stop it started deaf to, to `call` beside
//                 it (`arg WORD`, `env NAME=VALUE`, `held SIGNAME` lines),
//                 then exits 0
// Every start appends the stand-in's process id and a line end to `starts`
// beside it, once it is ready for what its mode waits for.
//
// Run directly as `stand_in never-reaps REPORT PROGRAM ARGS...` it is a
// parent that starts PROGRAM and never reaps it (POSIX).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "stand_ins/stand_in_os.h"

namespace fs = std::filesystem;

namespace {

using std::chrono::milliseconds;

// However long a scenario takes, a stand-in left waiting ends by itself.
constexpr milliseconds kLongestWait{60000};
constexpr milliseconds kLookInterval{10};
// How long a stopped slow-to-stop stand-in takes to end.
constexpr milliseconds kStopDelay{1000};
constexpr int kHandBackExitCode = 42;

std::string read_beside(const fs::path& self, const char* name) {
  std::ifstream in(self.parent_path() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void append_beside(const fs::path& self, const char* name, const std::string& line) {
  std::ofstream(self.parent_path() / name, std::ios::binary | std::ios::app) << line << std::flush;
}

void note_start(const fs::path& self) {
  append_beside(self, "starts", std::to_string(stand_in::own_process_id()) + "\n");
}

int wait_for_go(const fs::path& self) {
  note_start(self);
  const auto give_up = std::chrono::steady_clock::now() + kLongestWait;
  std::error_code error;
  while (!fs::exists(self.parent_path() / "go", error)) {
    if (std::chrono::steady_clock::now() >= give_up) return 1;
    std::this_thread::sleep_for(kLookInterval);
  }
  return 0;
}

int stop_slowly(const fs::path& self) {
  stand_in::hold_stop_requests();
  note_start(self);
  const auto signal = stand_in::wait_for_stop_request(kLongestWait);
  if (!signal) return 1;
  std::this_thread::sleep_for(kStopDelay);
  append_beside(self, "ended", "ended by signal " + std::to_string(*signal) + "\n");
  return 128 + *signal;
}

int never_reap(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: stand_in never-reaps REPORT PROGRAM ARGS...\n";
    return 2;
  }
  return stand_in::start_and_never_reap(argv[2], argv[3], {argv + 4, argv + argc});
}

int ignore_stops(const fs::path& self) {
  stand_in::hold_stop_requests();
  note_start(self);
  std::this_thread::sleep_for(kLongestWait);
  return 0;
}

// What a copy must receive from the build that runs it: a relayed copy
// from its chain root, a copy re-executed into at start-up from its
// trampoline.
constexpr const char* kNotedVariables[] = {"KIV_HOME", "VESK_SESSION_ID", "VESK_HANDOFF_CHILD",
                                           "KIV_TRAMPOLINE_GUARD", "VESK_UNDER_WRAPPER"};

int note_call(const fs::path& self, int argc, char** argv) {
  std::string call;
  for (const std::string& held : stand_in::stop_requests_held_at_start())
    call += "held " + held + "\n";
  for (int i = 1; i < argc; ++i)
    call += std::string("arg ") + argv[i] + "\n";
  for (const char* name : kNotedVariables) {
    if (const char* value = std::getenv(name))
      call += std::string("env ") + name + "=" + value + "\n";
  }
  append_beside(self, "call", call);
  note_start(self);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "never-reaps") return never_reap(argc, argv);
  const fs::path self = stand_in::own_executable(argv[0]);
  std::istringstream mode_line(read_beside(self, "stand_in_mode"));
  std::string mode;
  mode_line >> mode;
  if (mode == "hands-back") {
    note_start(self);
    return kHandBackExitCode;
  }
  if (mode == "exits") {
    note_start(self);
    int code = 0;
    mode_line >> code;
    return code;
  }
  if (mode == "waits-for-go") return wait_for_go(self);
  if (mode == "slow-to-stop") return stop_slowly(self);
  if (mode == "ignores-stop") return ignore_stops(self);
  if (mode == "notes-call") return note_call(self, argc, argv);
  std::cerr << "stand-in: no mode in " << (self.parent_path() / "stand_in_mode").string() << '\n';
  return 2;
}
