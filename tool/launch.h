// Starting other copies of the tool: the trampoline at start-up and the
// relay of a chain root's poll.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tool {

// One variable set on the started program on top of this process's
// environment.
struct EnvSetting {
  std::string_view name;
  std::string_view value;
};

// Whether this platform can replace the running process image.
#ifdef _WIN32
inline constexpr bool kCanReplaceProcess = false;
#else
inline constexpr bool kCanReplaceProcess = true;
#endif

// Replaces this process with `program` (`args` are its arguments after the
// program name). Returns only on failure.
std::error_code replace_process(const std::filesystem::path& program,
                                const std::vector<std::string>& args, EnvSetting setting);

// Runs `program` on this process's standard streams, so its output reaches
// ours as it comes, and waits for it.
std::error_code run_sharing_stdio(const std::filesystem::path& program,
                                  const std::vector<std::string>& args, EnvSetting setting,
                                  int& exit_code);

}  // namespace tool
