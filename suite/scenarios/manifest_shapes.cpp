/*
 * Runs the tool against tables of manifests and reads from its stderr whether it handed off. A
 * table row pairs a name for the failure message with a function that builds the manifest text or
 * a directory. The JSON is put together from strings, record into plugin into manifest, and
 * variable paths enter it through json_text, which quotes them. For each row the manifest is
 * written to the same place in `home` and the tool started afterwards, so a row's write and run
 * must stay together.
 */
#include "scenarios/manifest_shapes.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "checks/check.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/path_text.h"
#include "fixtures/tool_command.h"
#include "fixtures/tool_exe.h"
#include "handoff/contract.h"
#include "platform/regular_file.h"

namespace scenarios {
namespace {

namespace fs = std::filesystem;
using suite::check;
using suite::contains;

// A user with some hundreds of plugins: their manifest is far larger than
// the suite's one-record manifest (about 250 bytes a plugin).
constexpr int kManyPlugins = 500;

// Returns a complete JSON string, quotes included, so callers add none: C:\a becomes "C:\\a" with
// its quotes. The copy into std::string is needed because u8string holds char8_t. A path that is
// not valid UTF-8 gets replacement characters, where the default handler would throw.
std::string json_text(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return nlohmann::json(std::string(utf8.begin(), utf8.end()))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One install record as the host writes it.
std::string install_record(const std::string& install_path, int n) {
  // `install_path` must already be JSON text from json_text, as it is inserted unchanged. `n` only
  // varies the version: 2 gives "1.2.0".
  return R"({"scope":"user","installPath":)" + install_path + R"(,"version":"1.)" +
         std::to_string(n) +
         R"(.0","installedAt":"2025-01-01T00:00:00.000Z","lastUpdated":"2025-01-01T00:00:00.000Z",)"
         R"("gitCommitSha":"0123456789abcdef0123456789abcdef01234567"})";
}

// A plugin's entry: its id and its install records.
std::string plugin(std::string_view id, const std::string& records) {
  // The id is not escaped, so it must hold no quote or backslash. `records` is one record or
  // several joined by commas.
  return "\"" + std::string(id) + "\":[" + records + "]";
}

std::string manifest(const std::string& plugins) {
  return R"({"version":2,"plugins":{)" + plugins + "}}";
}

// Each entry ends with a comma, the last one too, so the caller must append another plugin for the
// JSON to be valid.
std::string other_plugins(int count) {
  std::string plugins;
  for (int n = 0; n < count; ++n) {
    plugins += plugin("helper-" + std::to_string(n) + "@market",
                      install_record(json_text("/opt/plugins/helper-" + std::to_string(n)), n)) +
               ",";
  }
  return plugins;
}

// The builders are plain function pointers, so the lambdas in the tables cannot capture; what they
// need comes in as `copy` and `own`, both already JSON strings.
struct Shape {
  std::string_view name;
  std::string (*manifest)(const std::string& copy, const std::string& own);
};

// Each names the copy's directory in the first install record of kiv@nubrae.
constexpr Shape kShapes[] = {
    {"other plugins listed before and after kiv@nubrae",
     [](const std::string& copy, const std::string&) {
       // A tool that took the first record of the whole file would find /opt/a here, and one that
       // took the last /opt/z.
       return manifest(plugin("aardvark@market", install_record(json_text("/opt/a"), 1)) + "," +
                       plugin(handoff::kPluginId, install_record(copy, 2)) + "," +
                       plugin("zebra@market", install_record(json_text("/opt/z"), 3)));
     }},
    {"two install records of kiv@nubrae, the copy's first",
     [](const std::string& copy, const std::string& own) {
       // With the tool's own directory second, a tool that read the last record instead of the
       // first would see itself and not hand off.
       return manifest(
           plugin(handoff::kPluginId, install_record(copy, 2) + "," + install_record(own, 1)));
     }},
    {"some hundreds of plugins, kiv@nubrae last",
     [](const std::string& copy, const std::string&) {
       // At about 250 bytes a plugin, some 125,000 bytes come before the record that counts, so
       // reading only the start of the file is not enough.
       return manifest(other_plugins(kManyPlugins) +
                       plugin(handoff::kPluginId, install_record(copy, 2)));
     }},
    {"other plugins whose records hold objects and arrays, a few levels deep",
     [](const std::string& copy, const std::string&) {
       // The nested brackets come before the wanted plugin: a reader that took the first closing
       // bracket for the end of the record would lose its place.
       return manifest(plugin("nested@market", R"({"scope":"project","installPath":"/opt/n",)"
                                               R"("projectPath":{"roots":[["/w",{"ref":{"sha":)"
                                               R"("0123","tags":[["a"],{"b":[1,2]}]}}]]}})") +
                       "," + plugin(handoff::kPluginId, install_record(copy, 2)));
     }},
};

// Install paths as users' systems spell them, under the copy's directory:
// the copy is put there, and the manifest names that folder.
constexpr std::string_view kInstallFolders[] = {
    "Plugin Cache (x86)/kiv 1.2.0 #2",
    "plugins/kiv 'v1.2' & $NAME; `x`",
};

// Each names the copy's directory, but not in the first install record of
// kiv@nubrae: no handoff is pending.
constexpr Shape kShapesWithoutHandoff[] = {
    {"kiv@nubrae's first install record without an installPath, a later one naming the copy",
     [](const std::string& copy, const std::string&) {
       // Catches a lookup that skips to the next record with a path instead of stopping at the
       // first.
       return manifest(plugin(handoff::kPluginId,
                              R"({"scope":"user","version":"1.1.0"},)" + install_record(copy, 2)));
     }},
    {"kiv@nubrae's first install record of project scope naming a folder without a copy, a "
     "later one of user scope naming the copy",
     [](const std::string& copy, const std::string&) {
       // Catches a lookup that prefers user scope, or that tries further records when the first
       // folder holds no copy.
       return manifest(plugin(
           handoff::kPluginId,
           R"({"scope":"project","projectPath":"/work/repo","installPath":"/opt/no-copy-here",)"
           R"("version":"1.1.0"},)" +
               install_record(copy, 2)));
     }},
    {"the copy named by kiv of another marketplace",
     [](const std::string& copy, const std::string&) {
       return manifest(plugin("kiv@elsewhere", install_record(copy, 2)));
     }},
    {"the copy named by a plugin whose id only starts with kiv@nubrae",
     [](const std::string& copy, const std::string&) {
       // Gives the id kiv@nubrae-beta, which a comparison of the beginning alone would accept.
       return manifest(plugin(std::string(handoff::kPluginId) + "-beta", install_record(copy, 2)));
     }},
};

struct Spelling {
  std::string_view name;
  // The spelling, or nothing where this system cannot make it.
  std::optional<fs::path> (*dir)(const fs::path& own, const fs::path& home);
};

// The running tool's own directory as the first install record names it.
const Spelling kSpellings[] = {
    {"as the suite writes it",
     [](const fs::path& own, const fs::path&) -> std::optional<fs::path> { return own; }},
    {"with a trailing separator",
     [](const fs::path& own, const fs::path&) -> std::optional<fs::path> { return own / ""; }},
    {"with a '.' component",
     [](const fs::path& own, const fs::path&) -> std::optional<fs::path> {
       return own / "." / "";
     }},
    {"with a '..' component",
     [](const fs::path& own, const fs::path&) -> std::optional<fs::path> {
       // For /a/b this gives /a/b/../b: the same directory, but a different text.
       return own / ".." / own.filename();
     }},
    {"through a symbolic link to it",
     [](const fs::path& own, const fs::path& home) -> std::optional<fs::path> {
       // The link goes into the scenario's home, so nothing is created beside the caller's tool.
       const fs::path link = home / "own-directory-link";
       std::error_code error;
       fs::create_directory_symlink(own, link, error);  // Windows: only with the right to
       if (error) return std::nullopt;
       return link;
     }},
};

void write_manifest(const fs::path& home, const std::string& text) {
  fixtures::write_file(home / handoff::kManifestDir / handoff::kManifestFileName, text);
}

// The command comes from the caller, who may have chosen another program to run; only the `whoami`
// argument is added here. Marker and path are both required, since the marker alone would also
// accept a handoff to the wrong directory.
void check_hands_off(fixtures::ToolCommand whoami, const fs::path& copy_dir,
                     const std::string& situation) {
  const auto result = whoami.arg("whoami").run("failed to run vesk whoami");
  check(contains(result.err, handoff::kTrampolineMarker) &&
            contains(result.err, fixtures::path_text(copy_dir)),
        situation + " names the copy to hand off to: expected 'HANDOFF: trampoline ->' and " +
            fixtures::path_text(copy_dir) + " on stderr; got stderr='" +
            suite::excerpt(result.err) + "'");
}

// Where the file system tells letter case apart, a copy in a folder whose
// path differs from the running tool's own only in case is another file:
// the tool runs from a folder of the scenario, so that the suite makes no
// folder beside the caller's tool.
void check_copy_found_in_another_case(const fs::path& home, const fs::path& scratch) {
  const fs::path own_dir = scratch / "kiv-own";
  const fs::path copy_dir = scratch / "KIV-OWN";
  fixtures::create_directories(own_dir);
  // Only kiv-own has been made so far, so if KIV-OWN exists too, both names mean one folder. This
  // relies on `scratch` holding neither beforehand.
  if (fs::exists(copy_dir)) return;  // one folder: case is not told apart here
  fixtures::create_directories(copy_dir);
  const fs::path own = own_dir / fixtures::tool_exe().filename();
  // The permissions are copied as well, because the new file has to be startable. They are set
  // only if the copy succeeded, so the step check reports whichever of the two failed first.
  std::error_code error = platform::copy_regular_file(fixtures::tool_exe(), own);
  if (!error) fs::permissions(own, fs::status(fixtures::tool_exe()).permissions(), error);
  suite::check_step(error, "failed to copy test binary");
  fixtures::copy_tool_into(copy_dir);
  write_manifest(home,
                 manifest(plugin(handoff::kPluginId, install_record(json_text(copy_dir), 1))));
  // Starts the binary in kiv-own, not the caller's tool, so that the running tool's folder is the
  // one that differs only in case.
  check_hands_off(fixtures::tool_command(home).program(own), copy_dir,
                  "an install path that differs from the running tool's folder only in letter "
                  "case");
}

}  // namespace

// `copy_dir` must already hold a copy of the tool, as the first loop only names it in manifests.
// The later cases make their own folders below it and put copies there.
void check_copy_found_in_each_manifest_shape(const fs::path& home, const fs::path& copy_dir) {
  const std::string own = json_text(fixtures::tool_exe().parent_path());
  for (const Shape& shape : kShapes) {
    write_manifest(home, shape.manifest(json_text(copy_dir), own));
    check_hands_off(fixtures::tool_command(home), copy_dir,
                    "a manifest with " + std::string(shape.name));
  }
  for (const std::string_view folder : kInstallFolders) {
    const fs::path dir = copy_dir / fs::path(folder);
    fixtures::create_directories(dir);
    fixtures::copy_tool_into(dir);
    write_manifest(home, manifest(plugin(handoff::kPluginId, install_record(json_text(dir), 1))));
    check_hands_off(fixtures::tool_command(home), dir,
                    "an install path '" + std::string(folder) + "'");
  }
  check_copy_found_in_another_case(home, copy_dir);
}

// `copy_dir` should hold a real copy: with nothing there to hand off to, a missing marker would
// prove little.
void check_no_handoff_in_each_manifest_shape(const fs::path& home, const fs::path& copy_dir) {
  for (const Shape& shape : kShapesWithoutHandoff) {
    // No row of this table uses `own`. One that did would need a real value, as the empty text
    // would leave installPath without a value and break the JSON.
    write_manifest(home, shape.manifest(json_text(copy_dir), ""));
    const auto result = fixtures::tool_command(home).arg("whoami").run("failed to run vesk whoami");
    check(!contains(result.err, handoff::kTrampolineMarker),
          "a manifest with " + std::string(shape.name) +
              " leaves no handoff pending: expected no 'HANDOFF: trampoline ->' on stderr; got "
              "stderr='" +
              suite::excerpt(result.err) + "'");
  }
}

// The second record names a copy on purpose: a tool that does not recognise its own directory in
// the first, or reads on past it, has somewhere to go.
void check_own_directory_in_each_spelling(const fs::path& home, const fs::path& copy_dir) {
  const fs::path own = fixtures::tool_exe().parent_path();
  const std::string copy = json_text(copy_dir);
  for (const Spelling& spelling : kSpellings) {
    const std::optional<fs::path> dir = spelling.dir(own, home);
    // A spelling this system cannot make is skipped without failing the scenario.
    if (!dir) continue;
    write_manifest(home, manifest(plugin(handoff::kPluginId, install_record(json_text(*dir), 1) +
                                                                 "," + install_record(copy, 2))));
    const auto result = fixtures::tool_command(home).arg("list").run("failed to run vesk list");
    // Exit code 0 is required too, so that a tool that fails before it gets to a handoff does not
    // pass.
    check(!contains(result.err, handoff::kTrampolineMarker) && result.code == 0,
          "no handoff when the first install record names the running tool's own directory (" +
              std::string(spelling.name) + ") and a second one a copy; got exit code " +
              std::to_string(result.code) + ", stderr: " + suite::excerpt(result.err));
  }
}

}  // namespace scenarios
