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
// A limit that ends a run soon, whether or not its program has started.
#ifdef _WIN32
inline constexpr std::chrono::milliseconds kShortLimit{500};
#else
inline constexpr std::chrono::milliseconds kShortLimit{300};
#endif
// Long enough for a program to start, start up to two copies of itself one
// after the other and write what it was asked to, even on a busy machine;
// a run at this limit still ends well before kLong / 2. Under Wine each
// start waits on the Wine server, which the machine's other processes crowd
// out: with 10 to 20 busy processes per core beside other Wine tests, one
// start and a write took up to 2.3 s and three starts up to 3.4 s (0.2 s
// on an idle machine).
#ifdef _WIN32
inline constexpr std::chrono::milliseconds kStartLimit{7000};
#else
inline constexpr std::chrono::milliseconds kStartLimit = kShortLimit;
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
