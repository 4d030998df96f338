// No usable newer copy of the tool: it must run `list` itself.
#include <filesystem>
#include <string>
#include <string_view>

#include "checks/check.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/sandbox.h"
#include "fixtures/scenario_dir.h"
#include "fixtures/tool_command.h"
#include "fixtures/tool_exe.h"
#include "handoff/contract.h"
#include "scenarios/manifest_shapes.h"
#include "scenarios/scenarios.h"

namespace scenarios {
namespace {

using suite::check;
using suite::contains;

// Starts a new tool process for each call, so a scenario can rewrite the manifest in the same home
// and run `list` again to see the effect.
fixtures::CapturedResult run_list(const fixtures::SandboxHome& home) {
  return fixtures::tool_command(home.path()).arg("list").run("failed to run vesk list");
}

void write_manifest(const fixtures::SandboxHome& home, const std::string& manifest) {
  fixtures::write_file(home.path() / handoff::kManifestDir / handoff::kManifestFileName, manifest);
}

}  // namespace

// Absent markers would also fit a tool that printed nothing, so exit code 0 and the listener hint
// in stderr serve as the evidence that `list` itself ran.
void handoff_none_when_manifest_missing_passes_through() {
  const auto home = fixtures::make_sandbox_home();
  const auto result = run_list(home);
  suite::check_eq(result.code, 0);
  check(!contains(result.err, "trampoline"),
        "no trampoline output expected with missing manifest, got: " + suite::excerpt(result.err));
  check(!contains(result.err, handoff::kHandoffMarker),
        "no HANDOFF marker expected with missing manifest, got: " + suite::excerpt(result.err));
  check(contains(result.err, handoff::kNoOnlineListenersHint),
        "expected LIST-05 hint in stderr, got: " + suite::excerpt(result.err));
}

void handoff_none_when_manifest_malformed_passes_through() {
  // The text cannot be parsed as JSON at all, and exit code 0 requires that this counts as no
  // candidate rather than as an error of `list`.
  const auto home = fixtures::make_sandbox_home("NOT JSON");
  const auto result = run_list(home);
  suite::check_eq(result.code, 0);
  check(
      !contains(result.err, "trampoline"),
      "malformed manifest must not produce trampoline output, got: " + suite::excerpt(result.err));
  check(!contains(result.err, handoff::kHandoffMarker),
        "no HANDOFF marker expected with malformed manifest, got: " + suite::excerpt(result.err));
}

void handoff_none_when_kiv_nubrae_missing() {
  // Well-formed JSON with a plugin entry of its own, so the lookup has to fail on the key:
  // `other@mp` is there, `kiv@nubrae` is not.
  const auto home =
      fixtures::make_sandbox_home(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
  const auto result = run_list(home);
  suite::check_eq(result.code, 0);
  check(!contains(result.err, handoff::kHandoffMarker),
        "no HANDOFF marker expected with missing kiv@nubrae, got: " + suite::excerpt(result.err));
  // A real copy of the tool stands in this folder, so where no handoff follows, a missing binary
  // cannot be the reason; it must lie in the manifest.
  const auto copy_dir = fixtures::ScenarioDir::create();
  fixtures::copy_tool_into(copy_dir.path());
  check_no_handoff_in_each_manifest_shape(home.path(), copy_dir.path());
}

void handoff_none_when_installpath_has_no_binary() {
  const auto home = fixtures::make_sandbox_home();
  // The folder is created, and left empty, so that the run meets an existing installPath without
  // the tool's file in it rather than a path that leads nowhere.
  const auto empty_install_dir = home.path() / "empty_install_dir";
  fixtures::create_directories(empty_install_dir);
  write_manifest(home, fixtures::manifest_json(empty_install_dir));
  const auto result = run_list(home);
  suite::check_eq(result.code, 0);
  check(!contains(result.err, handoff::kHandoffMarker),
        "no HANDOFF marker expected when installPath has no vesk.exe, got: " +
            suite::excerpt(result.err));
  // What holds the tool's file name there but is no copy of it.
  struct NoCopy {
    std::string_view name;
    bool (*make)(const std::filesystem::path& entry);  // false: not on this system
  };
  const NoCopy kNoCopies[] = {
      {"a directory",
       [](const std::filesystem::path& entry) {
         // A test for mere existence would accept this entry, so the tool has to tell a file from
         // a directory.
         fixtures::create_directories(entry);
         return true;
       }},
      {"a symbolic link to nothing",
       [](const std::filesystem::path& entry) {
         std::error_code error;  // Windows: only with the right to
         // Nothing creates `gone`, so the link dangles. The error_code overload reports a refused
         // link instead of throwing, which lets the row be skipped.
         std::filesystem::create_symlink(entry.parent_path() / "gone", entry, error);
         return !error;
       }},
  };
  for (const NoCopy& no_copy : kNoCopies) {
    // A fresh folder per row, since both rows put their entry under the same file name and the
    // second could not be made beside the first.
    const auto dir = fixtures::ScenarioDir::create();
    if (!no_copy.make(dir.path() / handoff::kToolFileName)) continue;
    write_manifest(home, fixtures::manifest_json(dir.path()));
    const auto listed = run_list(home);
    check(listed.code == 0 && !contains(listed.err, handoff::kHandoffMarker),
          "an installPath whose " + std::string(handoff::kToolFileName) + " is " +
              std::string(no_copy.name) +
              " holds no copy: list must exit 0 without a HANDOFF marker; got exit code " +
              std::to_string(listed.code) + ", stderr: " + suite::excerpt(listed.err));
  }
}

void handoff_none_when_installpath_points_to_same_binary() {
  const auto home = fixtures::make_sandbox_home();
  const std::filesystem::path& tool = fixtures::tool_exe();
  const auto install_dir = tool.parent_path();
  // Without the tool's own file name in its folder the scenario would pass for the wrong reason:
  // no binary found, rather than the running binary recognised as itself.
  check(fixtures::exists(install_dir / handoff::kToolFileName),
        "expected vesk.exe in install_dir for this test");
  write_manifest(home, fixtures::manifest_json(install_dir));
  const auto result = run_list(home);
  suite::check_eq(result.code, 0);
  check(!contains(result.err, handoff::kTrampolineMarker),
        "HANDOFF marker must not appear when target == current_exe, got: " +
            suite::excerpt(result.err));
  const auto copy_dir = fixtures::ScenarioDir::create();
  fixtures::copy_tool_into(copy_dir.path());
  check_own_directory_in_each_spelling(home.path(), copy_dir.path());
}

}  // namespace scenarios
