// Messages survive a relay: those waiting in the inbox when the chain root
// hands off, and those arriving while its copy listens, are all still there
// afterwards, even though the root was started with --setup (which a copy,
// as a handoff child, must not repeat). Without --once, so that the root
// goes on listening after it announced the waiting messages.
#include <filesystem>
#include <string>
#include <string_view>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/perch_record.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"

namespace scenarios {
namespace {

struct Message {
  std::string_view file;
  std::string_view when;  // as the failure message says it
};

constexpr Message kWaiting[] = {
    {"waiting-1.msg", "waiting in the inbox before the relay"},
    {"waiting-2.msg", "waiting in the inbox before the relay"},
};
constexpr Message kArriving = {"arriving.msg", "arriving while the copy listens"};

void deliver(const std::filesystem::path& inbox, const Message& message) {
  fixtures::write_file(inbox / message.file, "message " + std::string(message.file));
}

}  // namespace

void messages_survive_chain_root_relay() {
  constexpr std::string_view id = "relay-keeps-messages";
  const auto home = fixtures::make_sandbox_home();
  const auto install_dir = fixtures::ScenarioDir::create();
  const std::filesystem::path inbox = fixtures::perch_dir(home.path(), id) / "inbox";
  // --setup empties the inbox when the root registers, so the messages come
  // after that. The copy ends the relay with its pulse.
  fixtures::BackgroundTool root(listen(home.path(), id, {"--setup", "--pulse-interval", "3"}),
                                "chain root", "failed to start vesk poll");
  wait_for_registration(root, home.path(), id);
  for (const Message& message : kWaiting)
    deliver(inbox, message);
  fixtures::install_newer_copy(home.path(), install_dir.path());
  wait_for_takeover(root, home.path(), id);
  deliver(inbox, kArriving);
  const auto result = root.wait(kEndLimit, "failed to wait for vesk poll");
  for (const Message& message : {kWaiting[0], kWaiting[1], kArriving}) {
    suite::check(fixtures::exists(inbox / message.file),
                 "inbox/" + std::string(message.file) + ", " + std::string(message.when) +
                     ", must survive the relay; stderr='" + suite::excerpt(result.err) +
                     "' stdout='" + suite::excerpt(result.out) + "'");
  }
}

}  // namespace scenarios
