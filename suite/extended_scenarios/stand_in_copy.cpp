#include "extended_scenarios/stand_in_copy.h"

#include <fstream>
#include <sstream>
#include <string>

#include "checks/check.h"
#include "fixtures/file_steps.h"
#include "fixtures/handoff_fixtures.h"
#include "fixtures/tool_exe.h"
#include "handoff/contract.h"

namespace scenarios {

std::filesystem::path stand_in_exe() {
  const std::filesystem::path built(BUILT_STAND_IN_EXE);
  return fixtures::kit_program(built.filename(), BUILT_STAND_IN_EXE);
}

std::filesystem::path install_stand_in(const std::filesystem::path& home,
                                       const std::filesystem::path& dir, std::string_view mode) {
  const std::filesystem::path copy = dir / fixtures::tool_exe().filename();
  std::error_code error;
  std::filesystem::copy_file(stand_in_exe(), copy,
                             std::filesystem::copy_options::overwrite_existing, error);
  suite::check_step(error, "failed to copy the stand-in");
  fixtures::write_file(dir / "stand_in_mode", mode);
  // The manifest comes last: a listener that follows it must find the program and its mode already
  // in place.
  fixtures::write_file(home / handoff::kManifestDir / handoff::kManifestFileName,
                       fixtures::manifest_json(dir));
  return copy;
}

// Whole lines only: a start being written now counts once it is written.
std::vector<std::int64_t> stand_in_starts(const std::filesystem::path& dir) {
  std::ifstream in(dir / "starts", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::int64_t> pids;
  std::string line;
  // A last line without its newline sets eof and is dropped: "12\n34" gives 12 alone, "12\n34\n"
  // gives both. A missing or empty file gives an empty list.
  while (std::getline(text, line) && !text.eof())
    pids.push_back(std::stoll(line));
  return pids;
}

std::filesystem::path stand_in_end_marker(const std::filesystem::path& dir) {
  return dir / "ended";
}

std::filesystem::path stand_in_call(const std::filesystem::path& dir) {
  return dir / "call";
}

std::filesystem::path stand_in_go_marker(const std::filesystem::path& dir) {
  return dir / "go";
}

}  // namespace scenarios
