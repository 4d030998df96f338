// vesk-handoff-check: checks a build of the tool with both scenario sets,
// the twenty and the extended set, one after the other, and writes one
// JUnit report of both. It runs the scenario executables beside it, under
// their installed names or, in a build tree, their built ones.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check_command/junit_merge.h"
#include "platform/atomic_file.h"
#include "platform/current_executable.h"
#include "platform/process_handover.h"
#include "platform/regular_file.h"
#include "platform/stop_signals.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "vesk-handoff-check";

#ifdef _WIN32
constexpr std::string_view kExeSuffix = ".exe";
#else
constexpr std::string_view kExeSuffix = "";
#endif

struct ScenarioSet {
  std::string_view installed;  // in an install's bin
  std::string_view built;      // in a build tree
};

constexpr ScenarioSet kSets[] = {
    {"vesk-handoff-integration", "handoff_integration"},
    {"vesk-handoff-extended", "handoff_extended"},
};

constexpr char kUsage[] =
    "usage: vesk-handoff-check [--junit=FILE] [--keep-failed-dirs] [--gtest_...] TOOL\n"
    "\n"
    "Checks the tool executable TOOL (any name) with the twenty handoff scenarios,\n"
    "then the extended set, and writes one JUnit report of both to FILE (default:\n"
    "vesk-handoff-check.xml in the working directory). GoogleTest's options, such\n"
    "as --gtest_filter=NAME, and --keep-failed-dirs go to both sets.\n"
    "\n"
    "Exits 0 when no scenario failed, 1 when one did, 2 when TOOL cannot be run or\n"
    "the arguments are wrong; interrupted, 128 + the signal's number.\n";

struct Arguments {
  std::string tool;
  fs::path junit = "vesk-handoff-check.xml";
  std::vector<std::string> passed_on;  // to both sets
};

int usage_error(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kName, problem.c_str(), kUsage);
  return 2;
}

// nullopt with `status` set when the run ends here (help, a wrong argument).
std::optional<Arguments> read_arguments(int argc, char** argv, int& status) {
  Arguments arguments;
  bool have_tool = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      status = 0;
      return std::nullopt;
    }
    if (arg == "--junit" || arg.starts_with("--junit=")) {
      std::string_view file = arg.size() > 7 ? arg.substr(8) : (i + 1 < argc ? argv[++i] : "");
      if (file.empty()) {
        status = usage_error("--junit needs a file");
        return std::nullopt;
      }
      arguments.junit = fs::path(file);
    } else if (arg.starts_with("--gtest_output")) {
      status = usage_error("the report goes where --junit says");
      return std::nullopt;
    } else if (arg == "--keep-failed-dirs" || arg.starts_with("--gtest_")) {
      arguments.passed_on.emplace_back(arg);
    } else if (arg.starts_with("-") || have_tool) {
      status = usage_error("unexpected argument " + std::string(arg));
      return std::nullopt;
    } else {
      arguments.tool = std::string(arg);
      have_tool = true;
    }
  }
  if (!have_tool) {
    status = usage_error("which tool? name its executable");
    return std::nullopt;
  }
  return arguments;
}

// The set's executable beside this one, installed name first.
std::optional<fs::path> find_set(const fs::path& dir, const ScenarioSet& set) {
  for (std::string_view name : {set.installed, set.built}) {
    fs::path candidate = dir / (std::string(name) + std::string(kExeSuffix));
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

// What a set's report may be: GoogleTest writes some hundred bytes a
// scenario, so this is far beyond any real one.
constexpr std::size_t kMaxReportBytes = std::size_t{16} << 20;

int check(const Arguments& arguments) {
  // Stop requests are passed on to the running set, which ends its tools,
  // removes its directories and ends; then this command ends.
  platform::StopSignals stop;
  std::error_code error;
  const fs::path self = platform::current_executable(error);
  if (error) {
    std::fprintf(stderr, "%s: cannot find its own executable: %s\n", kName,
                 error.message().c_str());
    return 2;
  }
  std::vector<fs::path> sets;
  for (const ScenarioSet& set : kSets) {
    std::optional<fs::path> found = find_set(self.parent_path(), set);
    if (!found) {
      std::fprintf(stderr, "%s: no %s%s beside %s\n", kName, std::string(set.installed).c_str(),
                   std::string(kExeSuffix).c_str(), self.string().c_str());
      return 2;
    }
    sets.push_back(*found);
  }
  const platform::TempDir parts = platform::TempDir::create(error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", kName, platform::describe_temp_dir_failure(error).c_str());
    return 2;
  }

  bool failed = false;
  std::vector<std::string> reports;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const fs::path part = parts.path() / ("part" + std::to_string(i) + ".xml");
    std::vector<std::string> args = {"--tool=" + arguments.tool,
                                     "--gtest_output=xml:" + part.string()};
    args.insert(args.end(), arguments.passed_on.begin(), arguments.passed_on.end());
    int code = 0;
    if (auto error = platform::run_sharing_stdio(sets[i], args, {}, code, &stop,
                                                 platform::ChildOnStop::stopped,
                                                 platform::ChildGroup::its_own)) {
      std::fprintf(stderr, "%s: cannot run %s: %s\n", kName, sets[i].string().c_str(),
                   error.message().c_str());
      return 2;
    }
    if (stop.received()) return platform::stopped_exit_code(*stop.received());
    if (code == 2) return 2;  // the set said why, before any scenario
    if (code != 0) failed = true;
    platform::RegularFileRead report = platform::read_regular_file(part, kMaxReportBytes);
    if (report.status != platform::RegularFileRead::Status::ok || report.bytes.empty()) {
      std::fprintf(stderr, "%s: %s ended with status %d and wrote no readable report\n", kName,
                   sets[i].filename().string().c_str(), code);
      return 1;
    }
    reports.push_back(std::move(report.bytes));
  }

  std::string problem;
  const std::optional<std::string> merged = check_command::merge_junit_reports(reports, problem);
  if (!merged) {
    std::fprintf(stderr, "%s: %s\n", kName, problem.c_str());
    return 1;
  }
  const fs::path junit = fs::absolute(arguments.junit, error);
  if (error || (error = platform::replace_file_atomically(junit, *merged))) {
    std::fprintf(stderr, "%s: cannot write the report %s: %s\n", kName,
                 arguments.junit.string().c_str(), error.message().c_str());
    return 1;
  }
  std::printf("\n%s: %s\nJUnit report: %s\n", kName,
              failed ? "scenarios failed" : "every scenario passed", junit.string().c_str());
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  const std::optional<Arguments> arguments = read_arguments(argc, argv, status);
  if (!arguments) return status;
  return check(*arguments);
}
