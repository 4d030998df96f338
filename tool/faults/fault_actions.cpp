/*
 * Carries out what a rule does instead when its knob is set, acting directly on the standard
 * streams, the signal state and the files of a perch. File errors are dropped rather than
 * reported, so a step that fails is passed over and the run goes on. Where a function returns
 * something, it tells the rule whether to end there or what to hold on to.
 */
#include "faults/fault_actions.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "output.h"
#include "perches/directory_listing.h"
#include "perches/perch.h"
#include "platform/current_executable.h"
#include "platform/detached_process.h"

namespace tool::faults {

namespace {

// Wide enough for polls started together all to pass the check.
constexpr auto kUnlockedClaimGap = std::chrono::milliseconds(500);

}  // namespace

void say(std::string_view words) {
  std::cerr << words << std::flush;
}

void hang() {
  for (;;)
    std::this_thread::sleep_for(std::chrono::hours(1));
}

std::optional<int> consume_a_waiting_message(const cli::commands::Poll& options,
                                             const std::filesystem::path& inbox) {
  std::error_code error;
  auto waiting = list_directory(inbox, error);
  if (waiting.empty()) return std::nullopt;
  // A directory listing has no promised order; sorting makes the lowest path the one that is
  // delivered.
  std::sort(waiting.begin(), waiting.end());
  std::cout << message_event(options.id, waiting.front().filename().string()) << std::flush;
  std::filesystem::remove(waiting.front(), error);
  // No value also stands for an empty inbox, so in both cases the caller goes on; only --once ends
  // here, with 0.
  return options.once ? std::optional(0) : std::nullopt;
}

void release_between_check_and_write(std::optional<PerchLock>& lock) {
  // The caller's optional is left empty, so what it does next happens without the lock.
  lock.reset();
  std::this_thread::sleep_for(kUnlockedClaimGap);
}

void empty_inbox(const std::filesystem::path& inbox) {
  std::error_code error;
  std::filesystem::remove_all(inbox, error);
  std::filesystem::create_directories(inbox, error);
}

void leave_daemon(const std::string& id) {
  std::error_code error;
  const std::filesystem::path self = platform::current_executable(error);
  if (error) return;
  platform::start_detached(self, {"poll", id + "-daemon", "listen", "--pulse-interval", "30"});
}

void rewrite_record_in_place(const std::filesystem::path& dir) {
  const RecordRead current = read_record(dir);
  if (current.state != RecordRead::State::ok) return;
  // The text is complete before the file is opened, because opening already truncates it.
  const std::string text = current.record.dump();
  constexpr std::chrono::milliseconds kPause(20);
  std::ofstream out(dir / kRecordFileName, std::ios::binary | std::ios::trunc);
  out.flush();
  std::this_thread::sleep_for(kPause);
  // Of a record of 101 characters a reader sees the first 50 during the second pause; the other 51
  // follow, flushed at the latest when the stream closes.
  out << text.substr(0, text.size() / 2) << std::flush;
  std::this_thread::sleep_for(kPause);
  out << text.substr(text.size() / 2);
}

void ignore_sigterm_and_sighup() {
#ifndef _WIN32
  // Unblocked and ignored, they are dropped as they come, so that no wait
  // for a request to stop ever sees them.
  sigset_t dropped;
  sigemptyset(&dropped);
  // Ignoring comes before unblocking: it discards a signal that is already pending, which would
  // otherwise act as soon as it is unblocked.
  for (const int signal : {SIGTERM, SIGHUP}) {
    ::signal(signal, SIG_IGN);
    sigaddset(&dropped, signal);
  }
  pthread_sigmask(SIG_UNBLOCK, &dropped, nullptr);
#endif
}

void give_perch_back_early(const std::filesystem::path& dir) {
  std::error_code lock_error;
  const auto lock = PerchLock::acquire(dir, lock_error);
  if (!lock) return;
  RecordRead current = read_record(dir);
  // A record that names another process is left alone, and the lock taken before the read is held
  // until the changed record is written.
  if (current.state != RecordRead::State::ok || !names_own_process(current.record)) return;
  drop_process(current.record);
  current.record["state"] = "offline";
  std::string error;
  write_record(dir, current.record, error);
}

LockDeletedAfterUse::LockDeletedAfterUse([[maybe_unused]] const std::filesystem::path& dir) {
#ifndef _WIN32
  file_ = dir;
  // The suffix is appended to the path's text, with no separator, so the file lies beside the
  // perch directory and not in it.
  file_ += kLockFileSuffix;
  // A flock belongs to the open file, so a program started with this descriptor would keep the
  // lock held; O_CLOEXEC prevents that.
  fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
#endif
}

LockDeletedAfterUse::~LockDeletedAfterUse() {
#ifndef _WIN32
  if (fd_ < 0) return;
  ::unlink(file_.c_str());
  ::close(fd_);
#endif
}

void flood(std::ostream& stream, std::uint64_t bytes) {
  const std::string chunk(64 * 1024, 'x');
  for (std::uint64_t left = bytes; left > 0 && stream;) {
    // 100000 bytes go out as 65536 and then 34464; a stream that fails ends the loop early.
    const auto size = std::min<std::uint64_t>(left, chunk.size());
    stream.write(chunk.data(), static_cast<std::streamsize>(size));
    left -= size;
  }
  stream.flush();
}

std::shared_ptr<LockDeletedAfterUse> careless_lock(bool taken, const std::filesystem::path& dir) {
  return taken ? std::make_shared<LockDeletedAfterUse>(dir) : nullptr;
}

}  // namespace tool::faults
