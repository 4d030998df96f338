/*
 * Checks handoff::is_same_file in process, on paths that need not exist: one path compared with
 * itself counts as the same file, and two different missing paths do not.
 */
#include <filesystem>

#include "checks/check.h"
#include "handoff/same_file.h"
#include "scenarios/scenarios.h"

namespace scenarios {

void is_same_file_literal_path_equality() {
  const std::filesystem::path p = "/some/path/vesk.exe";
  suite::check(handoff::is_same_file(p, p), "assertion failed: handoff::is_same_file(&p, &p)");
}

void is_same_file_nonexistent_pair_returns_false() {
  const std::filesystem::path a = "/nonexistent/a/vesk.exe";
  const std::filesystem::path b = "/nonexistent/b/vesk.exe";
  suite::check(!handoff::is_same_file(a, b), "assertion failed: !handoff::is_same_file(&a, &b)");
}

}  // namespace scenarios
