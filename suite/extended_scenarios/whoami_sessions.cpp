// `whoami` among perches of sessions whose ids share a beginning: it names
// the online perches of exactly its own session. A table: each case in a
// home of its own, all at once, every perch held by a listening poll
// started with its session; the failing cases are named.
#include <memory>
#include <string>
#include <vector>

#include "checks/check.h"
#include "extended_scenarios/extended_scenarios.h"
#include "extended_scenarios/listener_steps.h"
#include "fixtures/background_tool.h"
#include "fixtures/sandbox.h"

namespace scenarios {
namespace {

// Perch ids of which none holds another, nor any session id.
struct SessionPerch {
  std::string_view id;
  std::string_view session;
};

struct WhoamiCase {
  std::string_view name;
  std::string_view session;  // whoami's VESK_SESSION_ID
  std::vector<SessionPerch> perches;
};

const WhoamiCase kWhoamiCases[] = {
    {"sessions that begin with its own",
     "s1",
     {{"wren", "s1"}, {"finch", "s1"}, {"heron", "s10"}, {"plover", "s1-old"}}},
    {"sessions its own begins with",
     "s1-old",
     {{"wren", "s1-old"}, {"heron", "s1"}, {"plover", "s1-"}, {"stilt", "s"}}},
};

struct WhoamiHome {
  const WhoamiCase* row;
  fixtures::SandboxHome home;
  std::vector<std::unique_ptr<fixtures::BackgroundTool>> polls;
};

}  // namespace

void whoami_names_the_perches_of_exactly_its_session() {
  std::vector<WhoamiHome> homes;
  for (const WhoamiCase& row : kWhoamiCases) {
    WhoamiHome home{.row = &row, .home = fixtures::make_sandbox_home(), .polls = {}};
    for (const SessionPerch& perch : row.perches) {
      home.polls.push_back(std::make_unique<fixtures::BackgroundTool>(
          listen(home.home.path(), perch.id,
                 {"--session-id", perch.session, "--pulse-interval", "600"}),
          std::string(row.name) + ": poll " + std::string(perch.id), "failed to start vesk poll"));
    }
    homes.push_back(std::move(home));
  }
  for (WhoamiHome& home : homes) {
    for (std::size_t i = 0; i < home.polls.size(); ++i)
      wait_for_registration(*home.polls[i], home.home.path(), home.row->perches[i].id);
  }
  std::string failures;
  for (const WhoamiHome& home : homes) {
    const fixtures::CapturedResult result = fixtures::tool_command(home.home.path())
                                                .env("VESK_SESSION_ID", home.row->session)
                                                .arg("whoami")
                                                .time_limit(kEndLimit)
                                                .run("failed to run vesk whoami");
    std::string faults;
    for (const SessionPerch& perch : home.row->perches) {
      const bool own = perch.session == home.row->session;
      if (suite::contains(result.out, perch.id) == own) continue;
      faults += std::string(", ") + (own ? "does not name " : "names ") + std::string(perch.id) +
                " of session " + std::string(perch.session);
    }
    if (faults.empty()) continue;
    failures += "\n  " + std::string(home.row->name) +
                " (VESK_SESSION_ID=" + std::string(home.row->session) + "): " + faults.substr(2) +
                "; stdout='" + suite::excerpt(result.out) + "'";
  }
  suite::check(failures.empty(),
               "whoami must name the online perches of its own session (VESK_SESSION_ID, as the "
               "polls' --session-id gave it) and no perch of another session:" +
                   failures);
}

}  // namespace scenarios
