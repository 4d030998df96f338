// A reader of the suite's output that goes away (`| head`, a closed pipe)
// does not end the suite: it runs on, cleans up after every scenario as
// always, and exits with the status its scenarios earned.
#include <gtest/gtest.h>

#include <string>

#include "whole_suite/suite_child.h"

namespace {

struct ReaderRow {
  const char* name;
  const char* streams;  // reader_goes_away's: "out" or "both"
  std::string until;    // what the reader reads before it goes; empty: gone from the start
  const char* scenario;
  const char* fault;  // VESK_REFERENCE_FAULT; empty: none
  int status;         // what the run earned
  std::string executable = {};
};

void PrintTo(const ReaderRow& row, std::ostream* out) {
  *out << row.name;
}

// A failing check of this scenario is reported while the live agent that
// its `live start` left still runs.
constexpr char kLiveScenario[] = "nested_psyche_layout";
constexpr char kLiveFault[] = "psyche-ready-only-flat";
constexpr char kRelayScenario[] = "chain_root_relays_to_copy_installed_while_listening";

std::string running(const std::string& set, const std::string& scenario) {
  return "[ RUN      ] " + set + "." + scenario + "\n";
}

const ReaderRow kReaderRows[] = {
    {"StdoutGoneFromTheStart", "out", "", kLiveScenario, kLiveFault, 1},
    {"StdoutGoneMidScenario", "out", running("handoff_integration", kLiveScenario), kLiveScenario,
     kLiveFault, 1},
    {"BothStreamsGoneMidScenario", "both", running("handoff_integration", kLiveScenario),
     kLiveScenario, kLiveFault, 1},
    {"StdoutGoneFromAPassingRun", "out", "", kLiveScenario, "", 0},
    {"StdoutGoneMidRelay", "out", running("handoff_extended", kRelayScenario), kRelayScenario,
     "relay-drops-copy-output", 1, EXTENDED_EXE},
};

class ReaderGoesAway : public testing::TestWithParam<ReaderRow> {};

TEST_P(ReaderGoesAway, TheSuiteCleansUpAndExitsWithTheStatusItEarned) {
  const ReaderRow& row = GetParam();
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::SuiteOptions options{{std::string("--gtest_filter=") + row.scenario},
                                    {},
                                    {READER_GOES_AWAY_EXE, row.streams, row.until},
                                    row.executable};
  if (*row.fault != '\0') {  // on the tool's copy that has the fault table
    options.env.emplace_back("VESK_REFERENCE_FAULT", row.fault);
    options.args.push_back("--tool=" FAULT_TABLE_TOOL_EXE);
    options.args.push_back("--pass-env=VESK_REFERENCE_FAULT");
  }
  whole_suite::run_suite(run, options);
  EXPECT_EQ(run.result.exit_code, row.status) << run.result.out << run.result.err;
  whole_suite::expect_nothing_left_behind(run);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderGoesAway, testing::ValuesIn(kReaderRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
