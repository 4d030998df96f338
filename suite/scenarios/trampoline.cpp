// A newer copy of the tool is installed: the tool re-executes into it, unless
// the guard says it already is that copy.
#include <filesystem>

#include "checks/check.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/path_text.h"
#include "fixtures/tool_command.h"
#include "handoff/contract.h"
#include "scenarios/manifest_shapes.h"
#include "scenarios/scenarios.h"

namespace scenarios {

using suite::check;
using suite::contains;

void trampoline_forwards_to_new_binary() {
  const auto setup = fixtures::make_pending_handoff();
  const auto result =
      fixtures::tool_command(setup.home.path()).arg("whoami").run("failed to run vesk whoami");
  check(contains(result.err, handoff::kTrampolineMarker),
        "expected 'HANDOFF: trampoline ->' marker proving exec happened; got stderr='" +
            suite::excerpt(result.err) + "' stdout='" + suite::excerpt(result.out) + "'");
  // Either the copy's file name or its folder is enough, so the check does not depend on how the
  // tool spells the whole path.
  check(contains(result.err, fixtures::path_text(setup.binary_b.filename())) ||
            contains(result.err, fixtures::path_text(setup.install_dir.path())),
        "HANDOFF marker should reference binary_b's path; got stderr='" +
            suite::excerpt(result.err) + "'");
  // The marker alone does not rule out a failed start, so both failure texts must be absent too.
  check(!contains(result.err, handoff::kTrampolineExecFailed),
        "trampoline should succeed, stderr: " + suite::excerpt(result.err));
  check(!contains(result.err, handoff::kTrampolineSpawnFailed),
        "trampoline should succeed, stderr: " + suite::excerpt(result.err));
  // The scenario is about the handoff, so either answer of `whoami` will do; a code of 2 or more
  // would still fail it.
  check(result.code == 0 || result.code == 1,
        "exit code " + std::to_string(result.code) + " unexpected; stderr: " +
            suite::excerpt(result.err) + "; stdout: " + suite::excerpt(result.out));
  check_copy_found_in_each_manifest_shape(setup.home.path(), setup.install_dir.path());
}

// Uses the same pending handoff as the scenario above, so a copy is there to run and the guard
// variable has to keep the tool from it.
void trampoline_guard_breaks_infinite_loop() {
  const auto setup = fixtures::make_pending_handoff();
  const auto result = fixtures::tool_command(setup.home.path())
                          .env(handoff::kTrampolineGuard, handoff::kSwitchOn)
                          .arg("--help")
                          .run("failed to run vesk --help");
  // The banner may come on either stream. The line end between them keeps a match from being
  // formed out of the end of one and the start of the other.
  const std::string combined = result.out + "\n" + result.err;
  suite::check_eq(result.code, 0);
  check(contains(combined, "Ruvaziv vesk messaging"),
        "expected help banner, got stdout='" + suite::excerpt(result.out) + "' stderr='" +
            suite::excerpt(result.err) + "'");
  check(!contains(result.err, handoff::kTrampolineMarker),
        "HANDOFF marker must not appear when guard is set, got stderr: " +
            suite::excerpt(result.err));
  check(!contains(result.err, "trampoline"),
        "trampoline should be guarded, got stderr: " + suite::excerpt(result.err));
}

}  // namespace scenarios
