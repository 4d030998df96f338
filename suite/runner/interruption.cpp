/*
 * Cleans up when a run is interrupted: it ends the tools, then goes through the temporary
 * directories and either reports each as kept or removes it. Staged tool copies are registered
 * beforehand, with their owners, in one list behind a mutex, since the clean-up may run on another
 * thread than the registration. The tools end first, so that they no longer use a directory while
 * it is being removed.
 */
#include "runner/interruption.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/kept_dirs.h"
#include "platform/process_scope.h"
#include "platform/temp_dir.h"
#include "runner/registry.h"

namespace suite {
namespace {

struct StagingDir {
  std::filesystem::path dir;
  std::string owner;
};

struct AlwaysRemoved {
  std::mutex mutex;
  std::vector<StagingDir> dirs;
};

AlwaysRemoved& always_removed() {
  static AlwaysRemoved removed;
  return removed;
}

}  // namespace

void remove_even_when_keeping(const std::filesystem::path& dir, std::string owner) {
  AlwaysRemoved& removed = always_removed();
  const std::lock_guard lock(removed.mutex);
  removed.dirs.push_back({dir, std::move(owner)});
}

// stdio rather than iostreams: the scenario's thread may be stopped anywhere,
// and GoogleTest writes with stdio too.
void clean_up_after_interruption(std::string_view cause, bool keep_dirs) {
  // Copied because "%s" needs a terminating null, which a string_view doesn't promise.
  const std::string what(cause);
  const std::string set(scenario_set_name());
  std::fprintf(stderr,
               "\n%s: interrupted by %s; ending the running tools "
               "(interrupt again to stop at once)\n",
               set.c_str(), what.c_str());
  platform::end_every_process();
  std::vector<StagingDir> removed_anyway;
  {
    AlwaysRemoved& removed = always_removed();
    const std::lock_guard lock(removed.mutex);
    // A copy, so that the lock isn't held during the slow removals below.
    removed_anyway = removed.dirs;
  }
  // A failed scenario's kept files name the tool's copy in their commands.
  const bool failure_kept = !fixtures::kept_dirs().empty();
  const std::string scenario = fixtures::running_scenario();
  const std::string owner = scenario.empty() ? "the interrupted run" : scenario + " (interrupted)";
  for (const std::filesystem::path& dir : platform::take_every_temp_dir()) {
    const auto staging = std::find_if(removed_anyway.begin(), removed_anyway.end(),
                                      [&](const StagingDir& s) { return s.dir == dir; });
    const bool is_staging = staging != removed_anyway.end();
    // With keep_dirs set but no failed scenario's directories kept, a staged copy fits neither
    // keeping branch and is removed below.
    if (keep_dirs && is_staging && failure_kept) {
      fixtures::report_kept_dir(staging->owner, dir);
    } else if (keep_dirs && !is_staging) {
      fixtures::report_kept_dir(owner, dir);
    } else if (const std::error_code error = platform::remove_tree(dir)) {
      std::fprintf(stderr, "could not remove temporary directory %s: %s\n", dir.string().c_str(),
                   error.message().c_str());
    }
  }
  std::fprintf(stderr, "%s: run interrupted by %s\n", set.c_str(), what.c_str());
  // The POSIX caller leaves through _exit, which doesn't flush stdio buffers.
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace suite
