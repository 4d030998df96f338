#include "check_command/arguments.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <thread>

namespace check_command {
namespace {

constexpr unsigned kMaxDefaultJobs = 32;
constexpr unsigned kJobsPerProcessor = 4;

struct Reading {
  CheckArguments& arguments;
  std::string& problem;
};

std::optional<unsigned> number(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool set_jobs(Reading& r, std::string_view value) {
  const std::optional<unsigned> jobs = number(value);
  if (!jobs || *jobs == 0) {
    r.problem = "-j/--jobs takes a number of scenarios at once, 1 or more, not '" +
                std::string(value) + "'";
    return false;
  }
  r.arguments.jobs = *jobs;
  return true;
}

bool set_timeout(Reading& r, std::string_view value) {
  const std::optional<unsigned> seconds = number(value);
  if (!seconds) {
    r.problem = "--timeout takes whole seconds (0: none), not '" + std::string(value) + "'";
    return false;
  }
  r.arguments.timeout =
      *seconds == 0 ? std::nullopt : std::optional(std::chrono::seconds(*seconds));
  return true;
}

bool set_max_failures(Reading& r, std::string_view value) {
  const std::optional<unsigned> count = number(value);
  if (!count || *count == 0) {
    r.problem =
        "--max-failures takes a number of failures, 1 or more, not '" + std::string(value) + "'";
    return false;
  }
  r.arguments.max_failures = *count;
  return true;
}

bool set_set(Reading& r, std::string_view value) {
  if (value == "twenty") {
    r.arguments.sets = SetChoice::twenty;
  } else if (value == "extended") {
    r.arguments.sets = SetChoice::extended;
  } else {
    r.problem = "--set takes twenty or extended, not '" + std::string(value) + "'";
    return false;
  }
  return true;
}

bool set_junit(Reading& r, std::string_view value) {
  if (value.empty()) {
    r.problem = "--junit needs a file";
    return false;
  }
  r.arguments.junit = std::filesystem::path(value);
  return true;
}

bool set_filter(Reading& r, std::string_view value) {
  r.arguments.filter = std::string(value);
  return true;
}

bool pass_env(Reading& r, std::string_view value) {
  if (value.empty() || value.find('=') != std::string_view::npos) {
    r.problem = "--pass-env takes a variable's name, not '" + std::string(value) + "'";
    return false;
  }
  r.arguments.passed_on.push_back("--pass-env=" + std::string(value));
  return true;
}

struct ValueOption {
  std::string_view name;        // "--jobs"; takes "--jobs=V" and "--jobs V"
  std::string_view short_name;  // "-j"; takes "-jV" and "-j V"; empty: none
  bool (*set)(Reading&, std::string_view);
};

constexpr ValueOption kValueOptions[] = {
    {"--jobs", "-j", set_jobs},
    {"--timeout", "", set_timeout},
    {"--max-failures", "", set_max_failures},
    {"--set", "", set_set},
    {"--junit", "", set_junit},
    {"--gtest_filter", "", set_filter},
    {"--pass-env", "", pass_env},
};

struct Flag {
  std::string_view name;
  bool CheckArguments::*field;  // null: passed on to the sets
};

constexpr Flag kFlags[] = {
    {"--allow-empty", &CheckArguments::allow_empty},
    {"--list", &CheckArguments::list},
    {"--version", &CheckArguments::version},
    {"--help", &CheckArguments::help},
    {"-h", &CheckArguments::help},
    {"--gtest_also_run_disabled_tests", nullptr},
    {"--keep-failed-dirs", nullptr},
};

// 1: `arg` was this option (its value taken, from the next word if need
// be); 0: another; -1: an error.
int read_value_option(const ValueOption& option, std::string_view arg, int& i, int argc,
                      const char* const* argv, Reading& r) {
  std::optional<std::string_view> value;
  bool matched = false;
  if (arg == option.name || (!option.short_name.empty() && arg == option.short_name)) {
    matched = true;
    if (i + 1 < argc) value = argv[++i];
  } else if (arg.starts_with(option.name) && arg.size() > option.name.size() &&
             arg[option.name.size()] == '=') {
    matched = true;
    value = arg.substr(option.name.size() + 1);
  } else if (!option.short_name.empty() && arg.starts_with(option.short_name) &&
             arg.size() > option.short_name.size()) {
    matched = true;
    value = arg.substr(option.short_name.size());
  }
  if (!matched) return 0;
  if (!value) {
    r.problem = std::string(option.name) + " needs a value";
    return -1;
  }
  return option.set(r, *value) ? 1 : -1;
}

}  // namespace

unsigned default_jobs() {
  const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
  return std::min(kMaxDefaultJobs, kJobsPerProcessor * processors);
}

std::optional<CheckArguments> parse_check_arguments(int argc, const char* const* argv,
                                                    std::string& problem) {
  CheckArguments arguments;
  Reading r{arguments, problem};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    int read = 0;
    for (const ValueOption& option : kValueOptions) {
      read = read_value_option(option, arg, i, argc, argv, r);
      if (read != 0) break;
    }
    if (read < 0) return std::nullopt;
    if (read > 0) continue;
    const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                   [&](const Flag& f) { return f.name == arg; });
    if (flag != std::end(kFlags)) {
      if (flag->field != nullptr) {
        arguments.*(flag->field) = true;
      } else {
        arguments.passed_on.emplace_back(arg);
      }
    } else if (arg.starts_with("--gtest_output")) {
      problem = "the JUnit report goes where --junit says, not " + std::string(arg);
      return std::nullopt;
    } else if (arg.starts_with("-") && arg != "-") {
      problem = "unknown option " + std::string(arg);
      return std::nullopt;
    } else if (arguments.tool) {
      problem = "unexpected argument " + std::string(arg) + " after the tool " + *arguments.tool;
      return std::nullopt;
    } else {
      arguments.tool = std::string(arg);
    }
  }
  if (!arguments.tool && !arguments.list && !arguments.version && !arguments.help) {
    problem = "which tool? name its executable";
    return std::nullopt;
  }
  return arguments;
}

std::string check_usage() {
  return "usage: vesk-handoff-check [OPTION...] TOOL\n"
         "       vesk-handoff-check --list [--set=SET] [--gtest_filter=PATTERN]\n"
         "\n"
         "Checks the tool executable TOOL (any name) with the handoff scenarios, the\n"
         "twenty and the extended set, each scenario a run of its own, several at once,\n"
         "and writes one JUnit report of them.\n"
         "\n"
         "  -j N, --jobs=N        scenarios at once (default: 4 per processor, at most\n"
         "                        32; here " +
         std::to_string(default_jobs()) +
         ")\n"
         "  --set=twenty|extended run one set (default: both)\n"
         "  --gtest_filter=PATTERN  the scenarios to run, by name or SET.NAME, ':' between\n"
         "                        patterns, '-' before those to leave out (default: all)\n"
         "  --allow-empty         a selection of no scenario passes (default: status 2)\n"
         "  --timeout=SECONDS     a scenario still running after SECONDS is asked to stop\n"
         "                        and fails (default: 300; 0: none)\n"
         "  --max-failures=N      after N failed scenarios start no more (default: none)\n"
         "  --junit=FILE          the JUnit report (default: vesk-handoff-check.xml in the\n"
         "                        working directory); its folder is made if missing\n"
         "  --list                list the selected scenarios, run nothing, need no TOOL\n"
         "  --version             the kit's version and its scenario counts\n"
         "  --help                this text\n"
         "Passed on to every scenario run:\n"
         "  --gtest_also_run_disabled_tests  run ignored scenarios too (default: skipped)\n"
         "  --keep-failed-dirs    keep the temporary directories of failed scenarios\n"
         "  --pass-env=NAME       let the caller's variable NAME reach the tool (repeatable;\n"
         "                        default: the tool gets no VESK_* or KIV_* of the caller)\n"
         "\n"
         "Exits 0 when no scenario failed, 1 when one failed or timed out, 2 when the\n"
         "arguments are wrong, TOOL cannot be run, the report cannot be written or no\n"
         "scenario is selected (all before the first scenario); interrupted, 128 + the\n"
         "signal's number.\n";
}

}  // namespace check_command
