/*
 * Turns the path given to an option into a build that runs under handoff::kToolFileName. The path
 * is made absolute and checked first, and only a file of another name is copied, into a temporary
 * directory that the returned object owns. Every failure returns nullopt with one line in
 * `problem`, and the directory goes with the abandoned object.
 */
#include "runner/named_tool.h"

#include <system_error>

#include "handoff/contract.h"
#include "runner/tool_file.h"
#include "text/ascii.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

// Windows compares file names without regard to case.
bool has_tool_name(const fs::path& path) {
  const std::string name = path.filename().string();
#ifdef _WIN32
  return text::equal_ignoring_ascii_case(name, handoff::kToolFileName);
#else
  return name == handoff::kToolFileName;
#endif
}

}  // namespace

std::optional<NamedTool> NamedTool::prepare(std::string_view option, const std::string& named,
                                            std::string& problem) {
  const std::string said = std::string(option) + " ";
  NamedTool tool;
  tool.option_ = std::string(option);
  std::error_code error;
  // Normalised as text only: "/x/../y/vesk" becomes "/y/vesk" without looking at symbolic links.
  tool.named_ = fs::absolute(fs::path(named), error).lexically_normal();
  if (error) {
    problem = said + named + ": " + error.message();
    return std::nullopt;
  }
  if (auto why = tool_file_problem(tool.named_)) {
    problem = said + tool.named_.string() + ": " + *why;
    return std::nullopt;
  }
  if (has_tool_name(tool.named_)) {
    tool.run_as_ = tool.named_;
    // No directory was created, so staging_dir() stays empty.
    return tool;
  }
  tool.staging_ = platform::TempDir::create(error);
  if (error) {
    problem = said + tool.named_.string() + ": no place for a copy named " +
              std::string(handoff::kToolFileName) + ": " +
              platform::describe_temp_dir_failure(error);
    return std::nullopt;
  }
  tool.run_as_ = tool.staging_.path() / handoff::kToolFileName;
  // Without copy options an existing target is an error, not overwritten.
  fs::copy_file(tool.named_, tool.run_as_, error);
  if (error) {
    problem = said + tool.named_.string() + ": cannot copy it to " + tool.run_as_.string() + ": " +
              error.message();
    return std::nullopt;
  }
  return tool;
}

}  // namespace suite
