// A perch's record is never seen half written: while listeners take a perch
// over one after the other and the last one relays it from copy to copy,
// the suite reads the record as often as it can, and every read finds no
// file or a whole record naming a pid. On POSIX the suite also keeps the
// record it read last open: a record replaced in one step (a new file
// renamed over it) leaves what it holds open as it was, a record rewritten
// in place does not. The tools' temporary directory is then on another
// file system than their home where the system has one, so that a record
// first written there cannot be renamed into place.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"

namespace scenarios {
namespace {

using ReadClock = std::chrono::steady_clock;

// Listeners started one after the other, each taking over the perch of the
// one before, killed as it held it.
constexpr std::size_t kTakeovers = 16;
// Copies installed one after the other while the last listener listens:
// each claims the perch, and each but the last bubbles the next one up,
// giving the perch back to its chain root.
constexpr int kRelayedCopies = 3;
// How often the read loop asks whether the newest listener still runs.
constexpr std::chrono::milliseconds kListenerLookInterval{10};

// Reads one file again and again, as fast as it can: the bytes of the last
// read, parsed again only when they changed.
class RecordReads {
 public:
  explicit RecordReads(std::filesystem::path file) : file_(std::move(file)) {}

  // Reads once; false when the file held bytes that are not a whole JSON
  // object naming a pid.
  bool read() {
    ++count_;
    std::FILE* in = std::fopen(file_.string().c_str(), "rb");
    if (in == nullptr) {
      pid_.reset();
      return true;
    }
    bytes_.resize(kMostBytes);
    bytes_.resize(std::fread(bytes_.data(), 1, bytes_.size(), in));
    std::fclose(in);
    if (bytes_ != parsed_bytes_) {
      parsed_bytes_ = bytes_;
      pid_ = pid_in(bytes_);
    }
    return pid_.has_value();
  }

  // The record last read is still open; whether it still holds what was
  // read from it then. A record replaced by a rename leaves it as it was.
  bool held_record_unchanged() {
#ifndef _WIN32
    if (bytes_ == held_bytes_) return true;
    bool unchanged = true;
    if (held_fd_ >= 0) {
      std::string now(kMostBytes, '\0');
      const ssize_t got = ::pread(held_fd_, now.data(), now.size(), 0);
      now.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
      unchanged = now == held_bytes_;
      ::close(held_fd_);
    }
    held_fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    held_bytes_.assign(kMostBytes, '\0');
    const ssize_t got = held_fd_ < 0 ? 0 : ::pread(held_fd_, held_bytes_.data(), kMostBytes, 0);
    held_bytes_.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return unchanged;
#else
    return true;  // a file held open on Windows cannot be renamed over
#endif
  }

  RecordReads(const RecordReads&) = delete;
  RecordReads& operator=(const RecordReads&) = delete;
  ~RecordReads() {
#ifndef _WIN32
    if (held_fd_ >= 0) ::close(held_fd_);
#endif
  }

  std::optional<std::int64_t> pid() const {
    return pid_;
  }
  const std::string& bytes() const {
    return bytes_;
  }
  long count() const {
    return count_;
  }

 private:
  static constexpr std::size_t kMostBytes = 64 * 1024;

  static std::optional<std::int64_t> pid_in(const std::string& bytes) {
    const auto record = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!record.is_object()) return std::nullopt;
    const auto pid = record.find("pid");
    if (pid == record.end() || !pid->is_number_integer()) return std::nullopt;
    return pid->get<std::int64_t>();
  }

  std::filesystem::path file_;
  std::string bytes_;
  std::string parsed_bytes_ = "\x01";  // never a file's bytes
  std::optional<std::int64_t> pid_;
  long count_ = 0;
  int held_fd_ = -1;
  std::string held_bytes_;
};

#ifndef _WIN32
// A temporary directory on another file system than `home`, where the
// system has one at hand (Linux's /dev/shm), removed with the scope.
class ForeignTempDir {
 public:
  explicit ForeignTempDir(const std::filesystem::path& home) {
    struct stat shm {};
    struct stat own {};
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode) || ::stat(home.c_str(), &own) != 0 ||
        shm.st_dev == own.st_dev)
      return;
    std::string name = "/dev/shm/vesk-suite-XXXXXX";
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ForeignTempDir(const ForeignTempDir&) = delete;
  ForeignTempDir& operator=(const ForeignTempDir&) = delete;
  ~ForeignTempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }  // empty: none

 private:
  std::filesystem::path path_;
};
#endif

}  // namespace

void perch_record_is_never_seen_half_written() {
  constexpr std::string_view id = "whole-records";
  const auto home = fixtures::make_sandbox_home();
  std::vector<fixtures::ScenarioDir> install_dirs;
  for (int i = 0; i < kRelayedCopies; ++i)
    install_dirs.push_back(fixtures::ScenarioDir::create());
    // Each listener is killed once it holds the perch, so that the next one
    // takes it over; the last one relays. None pulses: the scenario ends them.
#ifndef _WIN32
  const ForeignTempDir foreign_temp(home.path());
#endif
  std::vector<fixtures::BackgroundTool> listeners;
  const auto start_listener = [&] {
    auto command = listen_once(home.path(), id, {"--pulse-interval", "600"});
#ifndef _WIN32
    if (!foreign_temp.path().empty()) command.env("TMPDIR", foreign_temp.path().string());
#endif
    listeners.emplace_back(command, "listener " + std::to_string(listeners.size() + 1),
                           "failed to start vesk poll");
  };
  start_listener();
  RecordReads reads(fixtures::perch_dir(home.path(), id) / "info.json");
  std::set<std::int64_t> holders;  // each listener, then each copy, as it takes the perch
  int installed = 0;
  auto give_up = ReadClock::now() + kStartLimit;
  auto look_at_listener = ReadClock::now() + kListenerLookInterval;
  for (;;) {
    // The message quotes the read that failed, so it is built after it.
    if (!reads.read()) {
      suite::fail("every read of perch " + std::string(id) +
                  "'s record while listeners claim and relay must find no file "
                  "or a whole JSON object naming a pid; read " +
                  std::to_string(reads.count()) + " found " +
                  suite::describe_cut(reads.bytes(), 200) + "; " +
                  streams_so_far(listeners.back()));
    }
    if (!reads.held_record_unchanged()) {
      suite::fail("perch " + std::string(id) +
                  "'s record must be replaced in one step (a new file renamed over it), never "
                  "rewritten in place: the record the suite held open changed under it (read " +
                  std::to_string(reads.count()) + "; the tools' TMPDIR " +
#ifndef _WIN32
                  (foreign_temp.path().empty()
                       ? std::string("as the suite's")
                       : "on another file system, " + foreign_temp.path().string()) +
#endif
                  "); " + streams_so_far(listeners.back()));
    }
    if (reads.pid() && holders.insert(*reads.pid()).second) {
      if (listeners.size() < kTakeovers) {
        listeners.back().kill("failed to kill vesk poll");
        start_listener();
      } else if (installed < kRelayedCopies) {
        fixtures::install_newer_copy(home.path(), install_dirs[installed++].path());
      } else {
        break;
      }
      give_up = ReadClock::now() + kStartLimit;
    }
    const auto now = ReadClock::now();
    if (now < look_at_listener) continue;
    look_at_listener = now + kListenerLookInterval;
    suite::check(now < give_up && !listeners.back().ended(),
                 "each listener, and each copy installed while the last one listens, must take "
                 "the perch over within " +
                     std::to_string(kStartLimit.count()) + " s; " +
                     std::to_string(listeners.size()) + " listeners were started, " +
                     std::to_string(installed) + " copies installed, " +
                     std::to_string(holders.size()) + " processes held the perch; " +
                     streams_so_far(listeners.back()));
  }
}

}  // namespace scenarios
