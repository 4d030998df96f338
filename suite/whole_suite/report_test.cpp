// What a run tells a maintainer: a failed scenario's command pasted into sh
// runs the failing tool again after the run, the closing summary counts and
// names the scenarios and their kept directories, and the XML report stays
// well-formed whatever a tool writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "text/utf8.h"
#include "whole_suite/suite_child.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFailing[] = "under_wrapper_env_without_handoff_polls_normally";
constexpr char kPassing[] = "handoff_none_when_installpath_points_to_same_binary";
constexpr char kIgnored[] = "chain_root_still_uses_stdio_relay";

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text after `prefix` on the first line that starts with it.
std::string line_after(const std::string& text, const std::string& prefix) {
  const std::size_t at = text.find("\n" + prefix);
  if (at == std::string::npos) return "";
  const std::size_t start = at + 1 + prefix.size();
  return text.substr(start, text.find('\n', start) - start);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Where a test's tools and reports live: outside the run's TMPDIR.
struct ReportFiles {
  platform::TempDir dir;
  ReportFiles() {
    std::error_code error;
    dir = platform::TempDir::create(error);
    if (error) throw fs::filesystem_error("test files", error);
  }
  fs::path path(const std::string& name) const { return dir.path() / name; }
};

// One run of a failing, a passing and an ignored scenario against a copy of
// the tool with a deliberate fault, under another name (so that the run
// stages a copy of its own), with a variable of the tool's own that the run
// leaves out.
class FailedRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new ReportFiles;
    fs::copy_file(FAULT_TABLE_TOOL_EXE, files_->path("vesk-faulty"));
    run_ = new whole_suite::SuiteRun(whole_suite::prepare_run());
    whole_suite::run_suite(
        *run_,
        {{"--tool=" + files_->path("vesk-faulty").string(), "--pass-env=VESK_REFERENCE_FAULT",
          "--keep-failed-dirs", "--gtest_output=xml:" + files_->path("report.xml").string(),
          "--gtest_filter=" + std::string(kFailing) + ":" + kPassing + ":" + kIgnored},
         {{"VESK_REFERENCE_FAULT", "pulse-on-stderr"}, {"VESK_SESSION_ID", "leaked"}},
         {}});
  }
  static void TearDownTestSuite() {
    delete run_;
    delete files_;
  }

  static inline ReportFiles* files_ = nullptr;
  static inline whole_suite::SuiteRun* run_ = nullptr;
};

// The command leaves the caller's session id out, so a paste from the
// caller's shell runs in the run's environment, and it still works after the
// run: the staged copy and the sandbox were kept.
TEST_F(FailedRun, ThePrintedCommandPastedIntoShReproducesTheFailure) {
  const std::string& out = run_->result.out;
  ASSERT_EQ(run_->result.exit_code, 1) << out << run_->result.err;
  const std::string command = line_after(out, "  tool command: ");
  ASSERT_FALSE(command.empty()) << out;
  EXPECT_EQ(command.rfind("env -u ", 0), 0u) << command;
  EXPECT_NE(command.find("-u VESK_SESSION_ID "), std::string::npos) << command;
  platform::ProcessResult pasted;
  ASSERT_FALSE(platform::run_process(
      {"/bin/sh",
       {"-c", command},
       {{"VESK_REFERENCE_FAULT", "pulse-on-stderr"}, {"VESK_SESSION_ID", "leaked"}},
       std::chrono::seconds(60)},
      pasted));
  EXPECT_EQ(pasted.exit_code, 0) << pasted.err;
  EXPECT_EQ(pasted.out.find("PULSE_TRIGGER"), std::string::npos) << pasted.out;
  EXPECT_NE(pasted.err.find("PULSE_TRIGGER"), std::string::npos) << pasted.err;
}

TEST_F(FailedRun, EndsWithASummaryAndAVerdict) {
  const std::string& out = run_->result.out;
  const std::vector<std::string> lines = lines_of(out);
  ASSERT_GE(lines.size(), 6u) << out;
  EXPECT_EQ(lines.back(), "handoff_integration: FAILED, 1 of 3 scenarios failed, 1 ignored");
  const auto summary = std::find(lines.begin(), lines.end(),
                                 "Summary of handoff_integration: 1 passed, 1 failed, 1 ignored");
  ASSERT_NE(summary, lines.end()) << out;
  // After GoogleTest's own last lines.
  EXPECT_GT(out.find("Summary of"), out.find(" 1 FAILED TEST")) << out;
  const std::vector<std::string> listed(summary + 1, lines.end() - 1);
  ASSERT_EQ(listed.size(), 4u) << out;
  EXPECT_EQ(listed[0],
            "  failed " + std::string(kFailing) + ": stdout must contain PULSE_TRIGGER; got: ");
  const std::string sandbox = line_after(out, "  sandbox: ");
  EXPECT_EQ(listed[1], "  kept for " + std::string(kFailing) + ": " + sandbox);
  const std::string copy_prefix = "  kept for the copy of the --tool file: ";
  ASSERT_EQ(listed[2].rfind(copy_prefix, 0), 0u) << listed[2];
  EXPECT_TRUE(fs::exists(fs::path(listed[2].substr(copy_prefix.size())) / "vesk"));
  EXPECT_EQ(listed[3], "  XML report: " + files_->path("report.xml").string());
  // Said at the end of the scenario too.
  EXPECT_NE(run_->result.err.find("kept for " + std::string(kFailing) + ": " + sandbox + "\n"),
            std::string::npos)
      << run_->result.err;
}

// XML 1.0's Char production, and in attribute values no raw '<' and no '&'
// that starts no reference: what a reader of the report refuses.
::testing::AssertionResult well_formed_characters(const std::string& xml) {
  for (std::size_t at = 0; at < xml.size();) {
    const std::size_t start = at;
    const auto c = utf8::next_code_point(xml, at);
    const bool ok = c && (*c == 0x9 || *c == 0xA || *c == 0xD || (*c >= 0x20 && *c <= 0xD7FF) ||
                          (*c >= 0xE000 && *c <= 0xFFFD) || *c >= 0x10000);
    if (!ok) return ::testing::AssertionFailure() << "no XML character at byte " << start;
  }
  const std::regex attribute(R"re(="([^"]*)")re");
  const std::regex reference(R"(^&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9A-Fa-f]+);)");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attribute);
       it != std::sregex_iterator(); ++it) {
    const std::string value = (*it)[1];
    if (value.find('<') != std::string::npos)
      return ::testing::AssertionFailure() << "'<' in attribute value " << value;
    for (std::size_t amp = value.find('&'); amp != std::string::npos;
         amp = value.find('&', amp + 1)) {
      if (!std::regex_search(value.substr(amp), reference))
        return ::testing::AssertionFailure() << "bare '&' in attribute value " << value;
    }
  }
  return ::testing::AssertionSuccess();
}

// A tool that prints U+FFFE, U+FFFF and a control byte, named by a path
// that is no UTF-8 and holds U+FFFF: the scenario fails, and its report
// holds both, escaped.
TEST(XmlReport, StaysWellFormedWhateverTheToolWrites) {
  const ReportFiles files;
  const fs::path tool = files.path("vesk-\xEF\xBF\xBF-\xFF");
  std::ofstream(tool) << "#!/bin/sh\nprintf '\\357\\277\\276\\357\\277\\277\\001<&'\n";
  ::chmod(tool.c_str(), 0755);
  const fs::path report = files.path("report.xml");
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(run, {{"--tool=" + tool.string(), "--gtest_output=xml:" + report.string(),
                                "--gtest_filter=" + std::string(kFailing)},
                               {},
                               {}});
  ASSERT_EQ(run.result.exit_code, 1) << run.result.out << run.result.err;
  const std::string xml = read_text(report);
  EXPECT_TRUE(well_formed_characters(xml)) << xml;
  EXPECT_NE(xml.find("got: \\u{fffe}\\u{ffff}\\u{1}&lt;&amp;"), std::string::npos) << xml;
  EXPECT_NE(xml.find("tool=\"" + files.dir.path().string() + "/vesk-\\u{ffff}-\\xFF\""),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("shown escaped, as \\u{...} or \\xNN"), std::string::npos) << xml;
  whole_suite::expect_nothing_left_behind(run);
}

}  // namespace

namespace {

// A caller whose variables have names that a shell would run, and a tool
// in a folder whose name holds a line break, bytes that are not UTF-8 and
// an escape sequence: the notice names each variable on its one line, and
// the printed command, pasted into sh, runs the tool as the scenario did
// and nothing else.
TEST(HostileCaller, ThePastedCommandRunsTheToolAndNothingElse) {
  const ReportFiles files;
  const fs::path folder = files.path("tools\n\xFF\xFE \x1B[0m $(touch PWNED)");
  fs::create_directory(folder);
  fs::copy_file(FAULT_TABLE_TOOL_EXE, folder / "vesk");
  const platform::EnvAdditions caller = {{"VESK_REFERENCE_FAULT", "pulse-on-stderr"},
                                         {"VESK_$(touch PWNED)", "1"},
                                         {"VESK_A;touch PWNED;:", "1"},
                                         {"VESK_B\nC", "1"},
                                         {"VESK_", "1"}};
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(
      run, {{"--tool=" + (folder / "vesk").string(), "--pass-env=VESK_REFERENCE_FAULT",
             "--keep-failed-dirs", "--gtest_filter=" + std::string(kFailing)},
            caller,
            {}});
  ASSERT_EQ(run.result.exit_code, 1) << run.result.out << run.result.err;
  const std::string notice = line_after("\n" + run.result.err, "handoff_integration: ");
  for (const char* shown :
       {"\"VESK_$(touch PWNED)\"", "\"VESK_A;touch PWNED;:\"", "\"VESK_B\\x0AC\"", "VESK_ ("})
    EXPECT_NE(notice.find(shown), std::string::npos) << shown << " not in: " << notice;
  const std::string command = line_after(run.result.out, "  tool command: ");
  ASSERT_FALSE(command.empty()) << run.result.out;
  platform::ProcessResult pasted;
  ASSERT_FALSE(
      platform::run_process({"/bin/sh",
                             {"-c", "cd '" + files.dir.path().string() + "' && " + command},
                             caller,
                             std::chrono::seconds(60)},
                            pasted));
  EXPECT_EQ(pasted.exit_code, 0) << command << "\n" << pasted.err;
  EXPECT_NE(pasted.err.find("PULSE_TRIGGER"), std::string::npos) << command << "\n" << pasted.err;
  EXPECT_FALSE(fs::exists(files.path("PWNED"))) << command;
}

}  // namespace
