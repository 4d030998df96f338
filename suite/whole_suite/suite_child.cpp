/*
 * Starts a suite executable as a child process and inspects what it leaves behind. A run begins
 * with a fresh temporary directory and a random marker, and both go into the child's environment.
 * Whatever the child starts inherits the marker, so scanning /proc for it finds descendants even
 * after their parent has exited. Call prepare_run before run_suite, and check for leftovers while
 * the SuiteRun is still alive, since it holds the directory and marker they are looked up by.
 */
#include "whole_suite/suite_child.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <thread>

namespace whole_suite {
namespace {

namespace fs = std::filesystem;

std::string unique_marker() {
  std::random_device random;
  return std::to_string(random()) + std::to_string(random());
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

SuiteRun prepare_run() {
  SuiteRun run;
  std::error_code error;
  run.tmpdir = platform::TempDir::create(error);
  if (error) throw std::system_error(error, "suite run temporary directory");
  run.marker = unique_marker();
  return run;
}

void run_suite(SuiteRun& run, const SuiteOptions& options) {
  const std::string suite = options.executable.empty() ? SUITE_EXE : options.executable;
  platform::ProcessOptions run_options{suite, options.args, options.env, std::chrono::minutes(2)};
  std::vector<std::string> launcher = options.launcher;
  if (!options.working_dir.empty()) {
    // sh takes the word after its script as $0, here the directory, and the rest as "$@". Because
    // exec replaces the shell, no extra process stays between the caller and the launcher or
    // suite.
    launcher.insert(launcher.begin(),
                    {"/bin/sh", "-c", R"(cd "$0" && exec "$@")", options.working_dir});
  }
  // The launcher's first word becomes the program and the suite moves into its arguments: launcher
  // {"nohup"} with args {"-x"} runs nohup SUITE -x.
  if (!launcher.empty()) {
    run_options.program = launcher.front();
    run_options.args.assign(launcher.begin() + 1, launcher.end());
    run_options.args.push_back(suite);
    run_options.args.insert(run_options.args.end(), options.args.begin(), options.args.end());
  }
  run_options.env.emplace_back("TMPDIR", options.tmpdir.value_or(run.tmpdir.path().string()));
  run_options.env.emplace_back(kMarkerVariable, run.marker);
  if (auto error = platform::run_process(run_options, run.result)) {
    throw std::system_error(error, "running the suite");
  }
}

std::size_t listed_scenarios(const std::string& executable) {
  platform::ProcessResult listing;
  const std::string suite = executable.empty() ? SUITE_EXE : executable;
  if (auto error = platform::run_process({suite, {"--gtest_list_tests"}, {}, {}}, listing)) {
    throw std::system_error(error, "listing the scenarios");
  }
  // "SET." lines name the set; each scenario is a line of its own below it,
  // indented.
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < listing.out.size()) {
    std::size_t end = listing.out.find('\n', at);
    if (end == std::string::npos) end = listing.out.size();
    // Something must follow the two-space indent, so "S.\n  a\n  b\n" counts 2.
    if (listing.out.compare(at, 2, "  ") == 0 && end > at + 2) ++count;
    at = end + 1;
  }
  return count;
}

std::string passed_line(std::size_t count) {
  return "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test." : " tests.");
}

bool environment_has(pid_t pid, const std::string& entry) {
  const std::string text = read_all(fs::path("/proc") / std::to_string(pid) / "environ");
  // Entries in environ end in NUL, so a hit counts only when bounded on both sides: "A=1" is not
  // found in "BA=1" or "A=12". An unreadable or vanished process reads as empty text and gives
  // false.
  for (std::size_t at = text.find(entry); at != std::string::npos; at = text.find(entry, at + 1)) {
    const std::size_t end = at + entry.size();
    if ((at == 0 || text[at - 1] == '\0') && (end == text.size() || text[end] == '\0')) return true;
  }
  return false;
}

std::string command_line(pid_t pid) {
  std::ifstream in(std::filesystem::path("/proc") / std::to_string(pid) / "cmdline",
                   std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The NUL after the last argument becomes a space too, so a search for " poll " also matches
  // when poll comes last.
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

std::vector<pid_t> processes_with_marker(const std::string& marker) {
  const std::string entry = std::string(kMarkerVariable) + "=" + marker;
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& proc : fs::directory_iterator("/proc", error)) {
    const std::string name = proc.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (environment_has(pid, entry)) found.push_back(pid);
  }
  return found;
}

void expect_nothing_left_behind(const SuiteRun& run) {
  EXPECT_TRUE(fs::is_empty(run.tmpdir.path()))
      << "the suite left files in its temporary directory " << run.tmpdir.path();
  auto left = processes_with_marker(run.marker);
  // A process that was just killed may take a moment to be gone from /proc.
  for (int attempt = 0; attempt < 20 && !left.empty(); ++attempt) {
    // Twenty rounds of 50 ms allow about a second before a surviving process fails the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = processes_with_marker(run.marker);
  }
  EXPECT_TRUE(left.empty()) << "processes still running: " << testing::PrintToString(left);
}

}  // namespace whole_suite
