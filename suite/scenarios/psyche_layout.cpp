// Where `live start` keeps a live agent's psyche perch: nested inside the
// agent's perch, never in the legacy flat place beside the perches.
#include <chrono>
#include <filesystem>
#include <string>

#include "checks/check.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/path_text.h"
#include "fixtures/sandbox.h"
#include "fixtures/tool_command.h"
#include "handoff/contract.h"
#include "scenarios/scenarios.h"

namespace scenarios {
namespace {

namespace fs = std::filesystem;

struct PsychePaths {
  fs::path nested;  // agent perch/nested/ID-psyche
  fs::path flat;    // perches/ID-psyche
};

// Only puts the paths together and touches no file. For the id `a` they are `a/nested/a-psyche`
// and `a-psyche`, both under the perches folder, so the last part is the same and the parent
// differs.
PsychePaths psyche_paths(const fs::path& home, const std::string& id) {
  const fs::path perches = home / handoff::kKivDirName / handoff::kPerchesDirName;
  return {perches / id / "nested" / (id + "-psyche"), perches / (id + "-psyche")};
}

// Hands back the whole result without judging the exit code; the scenarios use its stderr in their
// messages and look at the files left in the home.
fixtures::CapturedResult live_start(const fs::path& home, const std::string& id,
                                    std::string_view step) {
  return fixtures::tool_command(home)
      .args({"live", "start", id})
      .time_limit(std::chrono::seconds(30))
      .run(step);
}

}  // namespace

void nested_psyche_layout() {
  const std::string id = "phase25nestp";
  const auto home = fixtures::make_sandbox_home();
  const PsychePaths psyche = psyche_paths(home.path(), id);
  const std::string stderr_text = live_start(home.path(), id, "failed to run live start").err;
  const fs::path ready = psyche.nested / "ready";
  suite::check(fixtures::exists(ready), "expected nested psyche ready file at " +
                                            suite::describe(fixtures::path_text(ready)) +
                                            "; stderr=" + suite::excerpt(stderr_text));
  suite::check(!fixtures::exists(psyche.flat / "info.json"),
               "legacy flat psyche path must NOT exist for a fresh start; stderr=" +
                   suite::excerpt(stderr_text));
  // `live start` leaves an agent behind it, so the scenario stops that one once the files have
  // been looked at.
  fixtures::stop_live_agent(home.path(), id);
}

// Builds a perch in the flat place by hand, with an inbox, a ready file and info.json, then
// expects one `live start` to leave it in the nested place only.
void psyche_relocate_on_start() {
  const std::string id = "phase25relo";
  const auto home = fixtures::make_sandbox_home();
  const PsychePaths psyche = psyche_paths(home.path(), id);
  fixtures::create_directories(psyche.flat / "inbox");
  fixtures::write_file(psyche.flat / "ready", "");
  // The raw string pieces join around the id, giving `phase25relo-psyche` as vesk_id, the same as
  // the folder's name.
  fixtures::write_file(
      psyche.flat / "info.json",
      R"({"vesk_id":")" + id + R"(-psyche","started":"2026-05-21T00:00:00Z","mode":"poll","pid":)" +
          std::to_string(4294967295u) + R"(,"session_id":"phase25-relo","state":"psyche"})");
  const std::string stderr_text =
      live_start(home.path(), id, "failed to run live start for relocate").err;
  const fs::path info = psyche.nested / "info.json";
  suite::check(fixtures::exists(info), "expected migrated info.json at nested path " +
                                           suite::describe(fixtures::path_text(info)) +
                                           "; stderr=" + suite::excerpt(stderr_text));
  // The folder itself must be gone, with the inbox and the ready file in it, where the fresh start
  // above looks for info.json only.
  suite::check(!fixtures::exists(psyche.flat),
               "legacy flat psyche perch should have been removed after relocate; stderr=" +
                   suite::excerpt(stderr_text));
  fixtures::stop_live_agent(home.path(), id);
}

}  // namespace scenarios
