// An install path that is not absolute, or holds a control character, is
// no handoff: relative, it would name a copy in whatever directory the user
// stands in; with a line break or an escape sequence, it would forge lines
// of the tool's output. The tool says once that it ignores it, without
// quoting it (its text could hold a marker).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "testing/vesk_home.h"

namespace {

using namespace tool_testing;

// The current directory, changed for one test: relative paths resolve in
// it, in the tool's runs too.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~CurrentDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

struct InstallPathCase {
  const char* label;
  std::string install_path;  // below the home, where the tool runs
  bool absolute;             // the manifest names it from the root
  const char* ignored_because;
};

class UnusableInstallPath : public testing::TestWithParam<InstallPathCase> {};

TEST_P(UnusableInstallPath, IsNoHandoff) {
  const InstallPathCase& c = GetParam();
  const VeskHome home;
  // A copy where the path leads, seen from the home as the current directory.
  const fs::path install_dir = home.path() / c.install_path;
  fs::create_directories(install_dir);
  fs::copy_file(VESK_EXE, install_dir / fs::path(VESK_EXE).filename());
  const std::string named = c.absolute ? install_dir.string() : c.install_path;
  const std::string manifest =
      nlohmann::json{{"plugins", {{"kiv@nubrae", {{{"installPath", named}}}}}}}.dump();
  home.write(home.path() / ".claude/plugins/installed_plugins.json", manifest);
  const CurrentDirectory here(home.path());

  VeskRun list = home.run({"list"});
  list.err = lf_only(list.err);
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_FALSE(contains(list.err, "HANDOFF")) << list.err;
  EXPECT_TRUE(contains(list.err, "ignoring")) << list.err;
  EXPECT_TRUE(contains(list.err, c.ignored_because)) << list.err;
  // One line of its own, before the hint: nothing forged, nothing retitled.
  EXPECT_EQ(std::count(list.err.begin(), list.err.end(), '\n'), 2) << list.err;
  EXPECT_EQ(list.err.find_first_of("\r\x1b\x7f"), std::string::npos) << list.err;

  // A waiting poll looks again and again, and says it once.
  const VeskRun poll =
      home.run({"poll", "p", "listen", "--pulse-interval", "1"}, {{"KIV_TRAMPOLINE_GUARD", "1"}});
  EXPECT_EQ(poll.code, 0) << poll.err;
  EXPECT_FALSE(contains(poll.err, "HANDOFF")) << poll.err;
  const std::size_t first = poll.err.find("ignoring");
  ASSERT_NE(first, std::string::npos) << poll.err;
  EXPECT_EQ(poll.err.find("ignoring", first + 1), std::string::npos) << poll.err;
}

const InstallPathCase kInstallPaths[] = {
    {"current_directory", ".", false, "not an absolute path"},
    {"folder_below", "bin", false, "not an absolute path"},
    {"dotted_folder_below", "./inst/", false, "not an absolute path"},
#ifndef _WIN32
    {"line_break", "in\nHANDOFF: trampoline -> x", true, "control character"},
    {"escape_sequence", "\x1b]0;title\x07", true, "control character"},
    {"carriage_return", "in\rst", true, "control character"},
    {"delete", "in\x7fst", true, "control character"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Paths, UnusableInstallPath, testing::ValuesIn(kInstallPaths),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
