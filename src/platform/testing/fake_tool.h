// What the runner's tests know of fake_tool (fake_tool.cpp,
// fake_tool_win32.cpp), the program they start in place of a tool, where
// the platforms differ.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace platform_testing {

// Bytes [from, to) of what `bulk` writes to either stream: byte i is
// 'a' + i % 26.
inline std::string bulk_bytes(std::size_t from, std::size_t to) {
  std::string bytes;
  bytes.reserve(to - from);
  for (std::size_t i = from; i < to; ++i)
    bytes.push_back(static_cast<char>('a' + i % 26));
  return bytes;
}

// Long enough that a run waiting for it stands out, short enough that a
// failing test still ends.
inline constexpr std::chrono::milliseconds kLong{20000};
inline const std::string kLongMs = std::to_string(kLong.count());
// Short, yet long enough for the program to start and write first.
#ifdef _WIN32
inline constexpr std::chrono::milliseconds kShortLimit{500};
#else
inline constexpr std::chrono::milliseconds kShortLimit{300};
#endif
// Long enough for a program to start copies of itself and write their id
// (under Wine a start takes up to a second on a busy machine), still far
// short of kLong.
#ifdef _WIN32
inline constexpr std::chrono::milliseconds kTreeLimit{4000};
#else
inline constexpr std::chrono::milliseconds kTreeLimit = kShortLimit;
#endif

// The command that starts a process which holds the run's output pipes and
// sleeps for the milliseconds given; fake_tool prints its id.
#ifdef _WIN32
inline constexpr const char* kLeaveHoldingThePipes = "spawn";
#else
inline constexpr const char* kLeaveHoldingThePipes = "orphan";
#endif

// fake_tool's exit code once it was ended from outside, at a time limit or
// by a kill: none on POSIX, where a signal ended it; on Windows the plain
// error exit that the runner gives the programs it ends.
#ifdef _WIN32
inline const std::optional<int> kEndedExitCode = 1;
#else
inline const std::optional<int> kEndedExitCode;
#endif

}  // namespace platform_testing
