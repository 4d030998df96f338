/*
 * Builds the commands of listening polls and follows who holds a perch by reading its record again
 * and again. The two waits share kStartLimit and quote the tool's streams when they fail. A
 * takeover is told only by a pid that differs from the root's, so a caller first waits for the
 * root's own registration; otherwise an older record could pass for the copy's.
 */
#include "extended_scenarios/listener_steps.h"

#include <optional>
#include <thread>

#include "checks/check.h"
#include "fixtures/path_text.h"
#include "fixtures/perch_record.h"
#include "handoff/contract.h"

namespace scenarios {

fixtures::ToolCommand listen(const std::filesystem::path& home, std::string_view id,
                             std::initializer_list<std::string_view> options) {
  fixtures::ToolCommand command = fixtures::tool_command(home);
  command.env(handoff::kTrampolineGuard, handoff::kSwitchOn).args({"poll", id, "listen"});
  command.args(options);
  return command;
}

fixtures::ToolCommand listen_once(const std::filesystem::path& home, std::string_view id,
                                  std::initializer_list<std::string_view> options) {
  fixtures::ToolCommand command = listen(home, id, {"--once"});
  command.args(options);
  return command;
}

std::string relay_marker(std::string_view id, const std::filesystem::path& copy) {
  return std::string(handoff::kHandoffMarker) + std::string(id) +
         std::string(handoff::kRelayTargetInfix) + fixtures::path_text(copy);
}

std::string streams_so_far(const fixtures::BackgroundTool& tool) {
  const fixtures::ToolOutput so_far = tool.output();
  return "stderr='" + suite::excerpt(so_far.err) + "' stdout='" + suite::excerpt(so_far.out) + "'";
}

void wait_for_registration(fixtures::BackgroundTool& tool, const std::filesystem::path& home,
                           std::string_view id) {
  const bool registered =
      tool.wait_until([&] { return fixtures::listener_pid(home, id) == tool.pid(); }, kStartLimit);
  suite::check(registered, "poll " + std::string(id) +
                               " must register as the perch's listener (info.json naming pid " +
                               std::to_string(tool.pid()) + ") within " +
                               std::to_string(kStartLimit.count()) + " s; " + streams_so_far(tool));
}

std::int64_t wait_for_takeover(fixtures::BackgroundTool& root, const std::filesystem::path& home,
                               std::string_view id) {
  // Kept outside the lambda so that the pid returned is the very one that met the condition; a
  // second read could find another holder or none.
  std::optional<std::int64_t> holder;
  const bool taken_over = root.wait_until(
      [&] {
        holder = fixtures::listener_pid(home, id);
        return holder && *holder != root.pid();
      },
      kStartLimit);
  suite::check(taken_over, "the copy the chain root relays to must take perch " + std::string(id) +
                               " over (info.json naming a pid other than " +
                               std::to_string(root.pid()) + ") within " +
                               std::to_string(kStartLimit.count()) + " s; " + streams_so_far(root));
  // Relies on the check above not returning after a failed wait, when holder may be empty.
  return *holder;
}

fixtures::CapturedResult poll_until_admitted(fixtures::ToolCommand poll) {
  constexpr auto kRetryPause = std::chrono::milliseconds(50);
  poll.time_limit(kEndLimit);
  const auto give_up = std::chrono::steady_clock::now() + kFreedLimit;
  for (;;) {
    auto result = poll.run("failed to run the next vesk poll");
    // The deadline is looked at only after a run, so there is at least one, and a refusal may be
    // what is returned. A run begun at 4.9 s still has its full 30 s. Any outcome without the
    // marker, even another failure, ends the loop, so callers must check the result.
    if (!suite::contains(result.err, handoff::kDuplicateMarker) ||
        std::chrono::steady_clock::now() >= give_up)
      return result;
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace scenarios
