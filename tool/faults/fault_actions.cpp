#include "faults/fault_actions.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "output.h"
#include "perches/directory_listing.h"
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
  std::sort(waiting.begin(), waiting.end());
  std::cout << message_event(options.id, waiting.front().filename().string()) << std::flush;
  std::filesystem::remove(waiting.front(), error);
  return options.once ? std::optional(0) : std::nullopt;
}

void release_between_check_and_write(std::optional<PerchLock>& lock) {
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

}  // namespace tool::faults
