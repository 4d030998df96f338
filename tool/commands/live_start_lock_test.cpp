// `live start` against another process that wins the perch's lock first: a
// start refused after waiting for the lock removes nothing it did not make
// under that lock. The race is made certain by holding the lock while the
// start waits, and doing meanwhile what the other process would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/file_lock.h"
#include "platform/process_id.h"
#include "testing/vesk_home.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace tool_testing;

// Waits until another process waits for the lock of `lock_file`: it keeps
// the file open while it tries to lock it again and again, and Linux lists
// each process's open files in /proc/PID/fd; elsewhere a pause stands in
// for it.
void wait_for_a_waiter(const fs::path& lock_file) {
#ifdef __linux__
  const std::string own = std::to_string(::getpid());
  ASSERT_TRUE(wait_until([&] {
    std::error_code error;
    for (fs::directory_iterator process("/proc", error), end; !error && process != end;
         process.increment(error)) {
      const std::string pid = process->path().filename().string();
      if (pid == own || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code fd_error;
      for (fs::directory_iterator fd(process->path() / "fd", fd_error);
           !fd_error && fd != fs::directory_iterator(); fd.increment(fd_error)) {
        std::error_code link_error;
        if (fs::read_symlink(fd->path(), link_error) == lock_file) return true;
      }
    }
    return false;
  })) << "no process waited for "
      << lock_file;
#else
  (void)lock_file;
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
#endif
}

// A record naming a running process (this test), as a poll's claim writes it.
std::string record_of_running_poll() {
  return nlohmann::json{{"vesk_id", "x"},
                        {"mode", "listen"},
                        {"state", "listener"},
                        {"pid", platform::current_process_id()}}
      .dump();
}

struct MeanwhileCase {
  const char* label;
  // What the other process leaves in perch x while holding its lock.
  std::vector<std::pair<const char*, std::string>> files;
  int start_code;
  const char* says;               // on the start's stderr
  bool a_second_poll_is_refused;  // the other's claim still stands
};

class LockWonByAnother : public testing::TestWithParam<MeanwhileCase> {};

TEST_P(LockWonByAnother, TheStartKeepsWhatTheOtherMade) {
  const MeanwhileCase& c = GetParam();
  const VeskHome home;
  fs::create_directories(home.perches());
  std::error_code error;
  auto held = platform::FileLock::acquire(home.perches() / "x.lock", error);
  ASSERT_TRUE(held) << error.message();
  auto start = home.start({"live", "start", "x"});
  wait_for_a_waiter(home.perches() / "x.lock");
  for (const auto& [name, text] : c.files)
    home.write(home.perches() / "x" / name, text);
  held.reset();
  const VeskRun run = start.get();
  EXPECT_EQ(run.code, c.start_code) << run.err;
  EXPECT_TRUE(contains(run.err, c.says)) << run.err;
  for (const auto& [name, text] : c.files) {
    EXPECT_EQ(read_text(home.perches() / "x" / name), text) << name << " was not kept";
  }
  if (c.a_second_poll_is_refused) {
    const VeskRun second = home.run({"poll", "x", "listen", "--once", "--pulse-interval", "0"},
                                    {{"KIV_TRAMPOLINE_GUARD", "1"}});
    EXPECT_EQ(second.code, 1) << second.err;
    EXPECT_TRUE(contains(second.err, "DUPLICATE:")) << second.err;
  }
}

const MeanwhileCase kMeanwhileCases[] = {
    {"a_poll_registered",
     {{"info.json", record_of_running_poll()}, {"ready", ""}, {"inbox/m1", "hello"}},
     1,
     "is held by process",
     true},
    {"a_malformed_record_appeared",
     {{"info.json", "{"}, {"inbox/m1", "hello"}},
     1,
     "malformed",
     false},
    {"a_poll_made_the_perch_only", {{"inbox/m1", "hello"}}, 0, "", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, LockWonByAnother, testing::ValuesIn(kMeanwhileCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
