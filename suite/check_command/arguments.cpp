/*
 * Turns the command's words into a CheckArguments, or into one line that says why they are
 * refused. The parser offers each word to a table of options that take a value, then to a table of
 * plain flags, and treats what is left as the tool. Setters called through the first table check
 * their value and store it. What depends on several options together, such as the builds of a pair
 * check, waits in a Reading until all the words are read, because options may come in any order.
 * The help text also lives here, written by hand beside the tables.
 */
#include "check_command/arguments.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <thread>

#include "handoff/same_file.h"

namespace check_command {
namespace {

constexpr unsigned kMaxDefaultJobs = 32;
constexpr unsigned kJobsPerProcessor = 4;

// What the setters share during one parse. The two references point at the parser's local result
// and its caller's string, so a Reading must not outlive the call. The optionals tell an option
// that was not given from one that was, which take_builds needs to name the conflict.
struct Reading {
  CheckArguments& arguments;
  std::string& problem;
  std::optional<std::string> from;  // --from, --to: a pair check's two builds
  std::optional<std::string> to;
  std::optional<std::vector<std::string>> matrix;  // --matrix's builds
};

std::optional<unsigned> number(std::string_view text) {
  unsigned value = 0;
  // from_chars accepts no leading space or sign, and fails on an empty text or a value too large
  // for unsigned. It stops quietly at the first other character, so the check of `end` is what
  // refuses "12x", where it reads 12 and stops at the x.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool set_jobs(Reading& r, std::string_view value) {
  const std::optional<unsigned> jobs = number(value);
  // Zero has to be refused here: in CheckArguments, jobs == 0 means that no number was given and
  // the machine's default applies.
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
  // No timeout is stored as an empty optional, not as zero seconds. It replaces the preset of 300
  // seconds, so "--timeout=0" and leaving the option out are different things.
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

// SetChoice::both has no spelling of its own; it stays in place when --set is not given.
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
  // An empty value comes from "--junit=" or from an empty word after "--junit".
  if (value.empty()) {
    r.problem = "--junit needs a file";
    return false;
  }
  r.arguments.junit = std::filesystem::path(value);
  return true;
}

bool set_filter(Reading& r, std::string_view value) {
  // Taken unchecked: an empty filter is valid and selects every scenario.
  r.arguments.filter = std::string(value);
  return true;
}

bool set_tool(Reading& r, std::string_view value) {
  if (value.empty()) {
    r.problem = "--tool needs the path of a tool executable";
    return false;
  }
  // The tool may be named once, whether by this option or as a plain word. The parser makes the
  // same check for plain words, so both orders are refused.
  if (r.arguments.tool) {
    r.problem =
        "unexpected argument --tool=" + std::string(value) + " after the tool " + *r.arguments.tool;
    return false;
  }
  r.arguments.tool = std::string(value);
  return true;
}

// A path option of a build: --copy, --from, --to.
bool set_build(std::string_view option, std::optional<std::string>& field, Reading& r,
               std::string_view value) {
  if (value.empty()) {
    r.problem = std::string(option) + " needs the path of a tool executable";
    return false;
  }
  // A repeated option overwrites the earlier value, unlike --tool, which refuses a second one.
  field = std::string(value);
  return true;
}

bool set_copy(Reading& r, std::string_view value) {
  return set_build("--copy", r.arguments.copy, r, value);
}

// Stored in the Reading, not in the arguments: --from alone means nothing until take_builds has
// seen whether --to came too.
bool set_from(Reading& r, std::string_view value) {
  return set_build("--from", r.from, r, value);
}

bool set_to(Reading& r, std::string_view value) {
  return set_build("--to", r.to, r, value);
}

bool pass_env(Reading& r, std::string_view value) {
  if (value.empty() || value.find('=') != std::string_view::npos) {
    r.problem = "--pass-env takes a variable's name, not '" + std::string(value) + "'";
    return false;
  }
  // Rebuilt as one word, so that "--pass-env NAME" and "--pass-env=NAME" are passed on in the same
  // form. Repeated options add up here.
  r.arguments.passed_on.push_back("--pass-env=" + std::string(value));
  return true;
}

// `set` is a plain function pointer that returns false after it has filled in the problem. It has
// no room for further parameters, which is why the three build options have small wrappers around
// set_build.
struct ValueOption {
  std::string_view name;        // "--jobs"; takes "--jobs=V" and "--jobs V"
  std::string_view short_name;  // "-j"; takes "-jV" and "-j V"; empty: none
  bool (*set)(Reading&, std::string_view);
};

// A new option needs a row here, a setter and its lines in check_usage. One name may be the start
// of another, as --to is of --tool, because read_value_option requires the whole name or a '='
// right after it.
constexpr ValueOption kValueOptions[] = {
    {"--jobs", "-j", set_jobs},
    {"--timeout", "", set_timeout},
    {"--max-failures", "", set_max_failures},
    {"--set", "", set_set},
    {"--junit", "", set_junit},
    {"--gtest_filter", "", set_filter},
    {"--pass-env", "", pass_env},
    {"--tool", "", set_tool},
    {"--copy", "", set_copy},
    {"--from", "", set_from},
    {"--to", "", set_to},
};

// A flag must match the whole word, so "--list=x" is no flag and ends up as an unknown option.
struct Flag {
  std::string_view name;
  bool CheckArguments::*field;  // null: passed on to the sets
};

constexpr Flag kFlags[] = {
    {"--allow-empty", &CheckArguments::allow_empty},
    {"--both-ways", &CheckArguments::both_ways},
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
  // Stays empty only if the option was the last word. An empty value, as in "--jobs=", does count
  // as given and is left to the setter to judge.
  std::optional<std::string_view> value;
  bool matched = false;
  if (arg == option.name || (!option.short_name.empty() && arg == option.short_name)) {
    matched = true;
    // The next word is taken even if it begins with '-', so that "--gtest_filter -Slow*" can pass
    // a pattern that only leaves out. Moving `i`, the parser's own index, keeps the value from
    // being read again as an argument.
    if (i + 1 < argc) value = argv[++i];
  } else if (arg.starts_with(option.name) && arg.size() > option.name.size() &&
             arg[option.name.size()] == '=') {
    matched = true;
    // With "--tool=x", the --to row gets past starts_with but finds 'o' where '=' must be, so the
    // word goes on to the --tool row.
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

// One file named twice: however its path is written, missing or not, or
// through a link (the tool's own rule), or a hard link.
bool same_build(const std::string& a, const std::string& b) {
  // The overloads with an error code report a failure through it instead of throwing. The code
  // itself is never read: a failed `equivalent` returns false, so a build that does not exist is
  // no match by that test.
  std::error_code error;
  const auto normal = [&](const std::string& path) {
    return std::filesystem::absolute(path, error).lexically_normal();
  };
  // The first comparison works on the paths' text alone and so also holds for missing files:
  // "x/../tool" and "tool" become the same absolute path. The other two have to look at the file
  // system and run only if the texts differ.
  return normal(a) == normal(b) || handoff::is_same_file(a, b) ||
         std::filesystem::equivalent(a, b, error);
}

// What a pair check's options say together; false, and the problem, when
// they cannot go together.
bool take_builds(Reading& r) {
  // Runs once, after all the words are read. The order of the checks matters: after the first two,
  // --from and --to are either both there or both missing, so the later code tests only r.from and
  // may still read r.to.
  CheckArguments& arguments = r.arguments;
  if (r.from && !r.to) {
    r.problem = "--from needs --to, the newer build to check the upgrade to";
    return false;
  }
  if (r.to && !r.from) {
    r.problem = "--to needs --from, the older build the upgrade starts from";
    return false;
  }
  if (r.matrix && r.from) {
    r.problem = "--matrix and --from/--to both name the builds to check; use one of them";
    return false;
  }
  if (r.matrix && r.matrix->size() < 2) {
    r.problem = "--matrix needs two builds or more, oldest first";
    return false;
  }
  if (arguments.both_ways && !r.from) {
    r.problem = "--both-ways needs --from OLD --to NEW";
    return false;
  }
  // is_pair_check looks only at whether `builds` is empty, so this assignment decides which kind
  // of check is run. The order given is kept, because it tells which build is the older one.
  arguments.builds = r.matrix ? *r.matrix : std::vector<std::string>();
  arguments.by_matrix = r.matrix.has_value();
  if (r.from) arguments.builds = {*r.from, *r.to};
  // Everything below concerns pair checks only; a check of one tool, with or without --copy, is
  // done here.
  if (arguments.builds.empty()) return true;
  const std::string named_by = r.matrix ? "--matrix names" : "--from and --to name";
  if (arguments.tool) {
    r.problem = named_by + " the builds of a pair check; drop the tool " + *arguments.tool;
    return false;
  }
  if (arguments.copy) {
    r.problem = "--copy is for a check of one tool; " + named_by + " the builds of a pair check";
    return false;
  }
  // Compares each pair once: for three builds 0-1, 0-2 and 1-2. Not only neighbours matter, since
  // --matrix also checks the upgrade from the first build to the last.
  for (std::size_t i = 0; i < arguments.builds.size(); ++i) {
    for (std::size_t j = i + 1; j < arguments.builds.size(); ++j) {
      const std::string& a = arguments.builds[i];
      const std::string& b = arguments.builds[j];
      // Same spelling is tested before same_build, which would match as well, to give the shorter
      // message that names the path once.
      if (a == b) {
        r.problem = named_by + " " + b + " twice; a pair check needs different builds";
        return false;
      }
      if (same_build(a, b)) {
        r.problem = named_by + " one build twice: " + a + " and " + b +
                    " are the same file; a pair check needs different builds";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

unsigned default_jobs() {
  // hardware_concurrency may return 0 when the number is unknown; it then counts as one processor.
  // So unknown gives 4 jobs, 2 processors give 8, and 16 give 64, cut to 32.
  const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
  return std::min(kMaxDefaultJobs, kJobsPerProcessor * processors);
}

std::optional<CheckArguments> parse_check_arguments(int argc, const char* const* argv,
                                                    std::string& problem) {
  CheckArguments arguments;
  // The initializers follow the order of Reading's fields. `r.arguments` is the local `arguments`,
  // so what the setters store is in the object returned at the end.
  Reading r{arguments, problem, std::nullopt, std::nullopt, std::nullopt};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--matrix") {  // the builds are the words up to the next option
      // A second --matrix adds to the first one's builds. The optional is set even if no word
      // follows, so that take_builds can say that builds are missing.
      if (!r.matrix) r.matrix.emplace();
      while (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("-"))
        r.matrix->emplace_back(argv[++i]);
      continue;
    }
    int read = 0;
    // The first row that takes the word or fails ends the search. On success `i` may already stand
    // on the option's value.
    for (const ValueOption& option : kValueOptions) {
      read = read_value_option(option, arg, i, argc, argv, r);
      if (read != 0) break;
    }
    // The failing setter or read_value_option has already written `problem` through the Reading.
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
      // The word would be refused below as unknown anyway; this branch comes first to point to
      // --junit instead.
      problem = "the JUnit report goes where --junit says, not " + std::string(arg);
      return std::nullopt;
    } else if (arg.starts_with("-") && arg != "-") {
      // A lone "-" is not an option and goes on to the branches for plain words.
      problem = "unknown option " + std::string(arg);
      return std::nullopt;
    } else if (arguments.tool) {
      problem = "unexpected argument " + std::string(arg) + " after the tool " + *arguments.tool;
      return std::nullopt;
    } else if (r.matrix) {
      // For "--matrix A B --list C", the list of builds ended at --list, so C is a stray word.
      // Without this branch it would be taken as the tool, and take_builds would then complain
      // about a tool.
      problem = "unexpected argument " + std::string(arg) +
                " after the options: --matrix takes the builds right after it";
      return std::nullopt;
    } else {
      arguments.tool = std::string(arg);
    }
  }
  if (!take_builds(r)) return std::nullopt;
  // --list, --version and --help only lift the need for a tool. Wrong options given with them have
  // been refused by now.
  if (!arguments.tool && !is_pair_check(arguments) && !arguments.list && !arguments.version &&
      !arguments.help) {
    problem = "which tool? name its executable";
    return std::nullopt;
  }
  return arguments;
}

// Only the job count for this machine is computed. The "4 per processor", the "32" and the
// timeout's 300 are plain text here and must be changed together with the constants and the preset
// in CheckArguments.
std::string check_usage() {
  return "usage: vesk-handoff-check [OPTION...] TOOL\n"
         "       vesk-handoff-check [OPTION...] --from OLD --to NEW [--both-ways]\n"
         "       vesk-handoff-check [OPTION...] --matrix A B C...\n"
         "       vesk-handoff-check --list [--set=SET] [--gtest_filter=PATTERN]\n"
         "\n"
         "Checks the tool executable TOOL (any name) with the handoff scenarios, the\n"
         "twenty and the extended set, each scenario a run of its own, several at once,\n"
         "and writes one JUnit report of them.\n"
         "\n"
         "  --tool=PATH           TOOL, as an option\n"
         "  --copy=PATH           the newer build the scenarios install as the copy that\n"
         "                        TOOL, the running build, hands off to (default: TOOL)\n"
         "A pair check: each build alone, then each upgrade as a pair (the older build\n"
         "running, the newer one installed), with the scenarios whose checks concern a\n"
         "copy or the running build; a test suite per set and per build or pair.\n"
         "  --from=OLD --to=NEW   OLD alone, NEW alone, and the upgrade OLD -> NEW\n"
         "  --both-ways           with --from/--to: the rollback NEW -> OLD too\n"
         "  --matrix A B C...     each build alone and every upgrade in the order given\n"
         "                        (A -> B, B -> C, A -> C)\n"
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
         "                        working directory); its folder is made if missing, an\n"
         "                        earlier report removed before the first scenario\n"
         "  --list                list the selected scenarios with the side their checks\n"
         "                        concern (one-build, copy, running, both), run nothing,\n"
         "                        need no TOOL\n"
         "  --version             the kit's version and its scenario counts\n"
         "  --help                this text\n"
         "Passed on to every scenario run:\n"
         "  --gtest_also_run_disabled_tests  run ignored scenarios too (default: skipped)\n"
         "  --keep-failed-dirs    keep the temporary directories of failed scenarios\n"
         "  --pass-env=NAME       let the caller's variable NAME reach the tool (repeatable;\n"
         "                        default: the tool gets no VESK_* or KIV_* of the caller)\n"
         "\n"
         "Exits 0 when no scenario failed, 1 when one failed or timed out, 2 when the\n"
         "arguments are wrong, a build cannot be run, the report cannot be written or no\n"
         "scenario is selected (all before the first scenario); interrupted, 128 + the\n"
         "signal's number.\n";
}

}  // namespace check_command
