/*
 * Takes a file lock under a deadline and words the reason when that fails. The callback handed to
 * FileLock both decides whether to try again and notes whether time ran out, which lets
 * lock_failure tell a busy lock from a system error.
 */
#include "perches/perch_lock.h"

#include <thread>

#include "output.h"

namespace tool {

std::optional<PerchLock> PerchLock::acquire_file(const std::filesystem::path& file,
                                                 std::error_code& error,
                                                 const std::function<bool()>& keep_waiting) {
  const auto give_up = std::chrono::steady_clock::now() + kLockPatience;
  bool ran_out = false;
  const auto waiting = [&] {
    if (keep_waiting) {
      // Leaves ran_out false, so a stop asked for by the caller is not reported as a timeout.
      // Pausing is also the caller's part here.
      if (!keep_waiting()) return false;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ran_out = std::chrono::steady_clock::now() >= give_up;
    return !ran_out;
  };
  auto lock = platform::FileLock::acquire(file, error, waiting);
  if (!lock) {
    if (ran_out) error = std::make_error_code(std::errc::timed_out);
    return std::nullopt;
  }
  return PerchLock(std::move(*lock));
}

std::string lock_failure(const std::filesystem::path& dir, const std::error_code& error) {
  std::string words = "cannot lock " + printable_path(dir) + ": ";
  if (error != std::errc::timed_out) return words + error.message();
  return words + "another process holds " + printable_path(PerchLock::lock_file_of(dir)) +
         " (gave up after " + std::to_string(kLockPatience.count()) + " s)";
}

}  // namespace tool
