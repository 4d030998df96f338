/*
 * Tests the install path lookup against hand-written manifests, then against manifests made by the
 * writer. The table-driven cases parse a JSON text and compare the lookup's answer with the
 * expected one. The round-trip cases turn a path into a manifest, parse that and expect the same
 * path back. A separate test checks that the result is borrowed and not copied.
 */
#include "handoff/manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace {

// One manifest and the answer expected for it. nullopt means the route does not fit, which differs
// from an empty string, a path that was found and is empty.
struct ManifestCase {
  const char* label;
  const char* manifest;
  std::optional<std::string_view> expected;
};

class ExtractInstallPath : public testing::TestWithParam<ManifestCase> {};

TEST_P(ExtractInstallPath, FollowsTheFixedRoute) {
  const auto& c = GetParam();
  // Kept in a named variable because the lookup's result points into it and must stay valid
  // through the comparison.
  const nlohmann::json manifest = nlohmann::json::parse(c.manifest);
  EXPECT_EQ(handoff::extract_install_path(manifest), c.expected) << c.manifest;
}

// The rows go down the route from the top level to the path, giving each step a wrong type, a
// missing member or a differing letter case. Once the first record is chosen there is no fallback:
// with a first record that lacks the path, the "/b" of the second is not used.
const ManifestCase kCases[] = {
    {"valid", R"({"version":2,"plugins":{"kiv@nubrae":[{"installPath":"/p","version":"1"}]}})",
     "/p"},
    {"top_level_array", R"([{"plugins":{"kiv@nubrae":[{"installPath":"/p"}]}}])", std::nullopt},
    {"top_level_string", R"("plugins")", std::nullopt},
    {"top_level_null", "null", std::nullopt},
    {"no_plugins", R"({"version":2})", std::nullopt},
    {"plugins_not_object", R"({"plugins":[{"kiv@nubrae":[{"installPath":"/p"}]}]})", std::nullopt},
    {"foreign_plugin_only", R"({"plugins":{"other@mp":[{"installPath":"/x"}]}})", std::nullopt},
    {"plugin_id_case_differs", R"({"plugins":{"KIV@nubrae":[{"installPath":"/x"}]}})",
     std::nullopt},
    {"records_object", R"({"plugins":{"kiv@nubrae":{"installPath":"/p"}}})", std::nullopt},
    {"records_empty", R"({"plugins":{"kiv@nubrae":[]}})", std::nullopt},
    {"first_record_wins",
     R"({"plugins":{"kiv@nubrae":[{"installPath":"/a"},{"installPath":"/b"}]}})", "/a"},
    {"first_record_lacks_path",
     R"({"plugins":{"kiv@nubrae":[{"version":"1"},{"installPath":"/b"}]}})", std::nullopt},
    {"first_record_not_object", R"({"plugins":{"kiv@nubrae":["/a",{"installPath":"/b"}]}})",
     std::nullopt},
    {"member_case_differs", R"({"plugins":{"kiv@nubrae":[{"installpath":"/p"}]}})", std::nullopt},
    {"path_number", R"({"plugins":{"kiv@nubrae":[{"installPath":7}]}})", std::nullopt},
    {"path_null", R"({"plugins":{"kiv@nubrae":[{"installPath":null}]}})", std::nullopt},
    {"path_array", R"({"plugins":{"kiv@nubrae":[{"installPath":["/p"]}]}})", std::nullopt},
    {"path_object", R"({"plugins":{"kiv@nubrae":[{"installPath":{"p":"/p"}}]}})", std::nullopt},
    {"path_empty", R"({"plugins":{"kiv@nubrae":[{"installPath":""}]}})", ""},
    {"escaped_backslashes", R"({"plugins":{"kiv@nubrae":[{"installPath":"C:\\t\\inst"}]}})",
     "C:\\t\\inst"},
    {"foreign_plugins_beside",
     R"({"plugins":{"a@b":[],"kiv@nubrae":[{"installPath":"/p"}],"c@d":1}})", "/p"},
};

// The label becomes part of the test's name, so a new row needs a unique one made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractInstallPath, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ExtractInstallPathBorrowing, ReturnsTextInsideTheParsedValue) {
  const auto manifest =
      nlohmann::json::parse(R"({"plugins":{"kiv@nubrae":[{"installPath":"/path/to/kiv"}]}})");
  const auto path = handoff::extract_install_path(manifest);
  ASSERT_TRUE(path.has_value());
  const std::string& stored =
      manifest["plugins"]["kiv@nubrae"][0]["installPath"].get_ref<const std::string&>();
  // Compares addresses, since equal text alone would also pass for a copy.
  EXPECT_EQ(path->data(), stored.data());
}

// The manifest the kit's tests write, read back by the lookup the tool uses.
class PluginManifestJson : public testing::TestWithParam<const char*> {};

TEST_P(PluginManifestJson, NamesTheDirectoryForTheLookup) {
  // char8_t marks the bytes as UTF-8; from plain char, Windows would convert them by the active
  // code page.
  const std::filesystem::path dir = std::u8string(reinterpret_cast<const char8_t*>(GetParam()));
  const std::string text = handoff::plugin_manifest_json(dir);
  const nlohmann::json manifest = nlohmann::json::parse(text);
  EXPECT_EQ(handoff::extract_install_path(manifest), std::optional<std::string_view>(GetParam()))
      << text;
  // A line break inside the path is written as a backslash and an n, so a raw one could only come
  // from the layout.
  EXPECT_EQ(text.find('\n'), std::string::npos) << "one line whatever the path holds";
}

// One value holds quotes and brackets that would close the record early if left unescaped. The
// hyphen in "\xbc-ber" ends the hex escape, which would otherwise take in the letters after it.
INSTANTIATE_TEST_SUITE_P(Paths, PluginManifestJson,
                         testing::Values("/tmp/inst", "C:\\t\\inst", "\\\\srv\\share\\kiv\\",
                                         "/tmp/a \"quoted\" dir", "/tmp/\"}]},\"x\":{\"",
                                         "/tmp/\xc3\xbc-ber/\xe6\x97\xa5\xe6\x9c\xac",
                                         "/tmp/line\nbreak\ttab\x01", "/tmp/\\\"mixed\\\"/"));

#ifndef _WIN32
// The byte FF never occurs in UTF-8, and comes back as the three bytes EF BF BD of U+FFFD.
TEST(PluginManifestJsonBytes, ReplacesWhatIsNoUtf8) {
  const std::string text = handoff::plugin_manifest_json("/tmp/\xff-dir");
  const auto manifest = nlohmann::json::parse(text);
  EXPECT_EQ(handoff::extract_install_path(manifest),
            std::optional<std::string_view>("/tmp/\xef\xbf\xbd-dir"));
}
#endif

}  // namespace
