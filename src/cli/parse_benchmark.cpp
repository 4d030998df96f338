// try_parse_cli on the command lines the tool sees most: a wrapper start, a
// hook-style query and the longest poll line.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"

namespace {

// argv arrives by value and is built before the loop, so making the words is not part of the
// measured time.
void parse_words(benchmark::State& state, std::vector<std::string_view> argv) {
  for (auto _ : state) {
    cli::ParseResult result = cli::try_parse_cli(argv);
    // A rejected command line would time the error path instead, so it is reported rather than
    // passed off as a result.
    if (!std::holds_alternative<cli::Cli>(result)) state.SkipWithError("did not parse");
    // Keeps the optimiser from discarding a parse whose result is otherwise barely used.
    benchmark::DoNotOptimize(result);
  }
}

void parse_strings(benchmark::State& state, std::vector<std::string> argv) {
  for (auto _ : state) {
    cli::ParseResult result = cli::try_parse_cli(argv);
    if (!std::holds_alternative<cli::Cli>(result)) state.SkipWithError("did not parse");
    benchmark::DoNotOptimize(result);
  }
}

BENCHMARK_CAPTURE(parse_words, psyche_wrapper,
                  {"vesk", "_psyche-wrapper", "zorrel", "480", "30", "zorrel-session"});
BENCHMARK_CAPTURE(parse_words, whoami, {"vesk", "whoami"});
BENCHMARK_CAPTURE(parse_words, poll_longest,
                  {"vesk", "poll", "under-wrap-defer-test", "listen", "--once", "--psyche",
                   "--pulse-interval", "5"});
// The same words as psyche_wrapper, held as std::string, so comparing the two shows what the
// string form of the call adds.
BENCHMARK_CAPTURE(parse_strings, psyche_wrapper_strings,
                  {"vesk", "_psyche-wrapper", "zorrel", "480", "30", "zorrel-session"});

}  // namespace

BENCHMARK_MAIN();
