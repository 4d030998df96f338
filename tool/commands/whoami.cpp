/*
 * Prints the id of each online perch whose record carries this session's id, one per line on
 * stdout; complaints go to stderr. A missing session, a failed scan and an empty result each
 * return 1.
 */
#include <iostream>

#include "commands/commands.h"
#include "output.h"
#include "perches/perch.h"
#include "settings.h"

namespace tool {

int run_whoami(const cli::commands::Whoami&, const Invocation& run) {
  const auto session = env_var(kSessionIdVariable);
  // An empty variable counts as unset; otherwise it would match a record whose session_id is
  // empty.
  if (!session || session->empty()) {
    std::cerr << "whoami: " << kSessionIdVariable
              << " is not set, so no perch can be matched to this session\n";
    return 1;
  }
  std::vector<Perch> perches;
  std::string error;
  if (!run.tool.perches.scan(perches, error)) {
    std::cerr << "whoami: " << error << '\n';
    return 1;
  }
  int found = 0;
  for (const Perch& perch : perches) {
    if (text_field(perch.record, "session_id") != *session) continue;
    if (!record_online(perch.record)) continue;
    std::cout << printable(perch.id) << '\n';
    ++found;
  }
  if (found == 0) {
    std::cerr << "whoami: no online perch belongs to session " << printable(*session) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace tool
