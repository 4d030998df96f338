// Steps of the extended scenarios around a listening poll: starting one,
// and waiting until it, or the copy it relays to, holds its perch.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fixtures/background_tool.h"
#include "fixtures/tool_command.h"

namespace scenarios {

// How long a tool may take to start and register, or a relay to begin:
// generous for Wine, where one start can take over a second.
inline constexpr std::chrono::seconds kStartLimit{20};
// How long a listener or a chain root may take to end once it should.
inline constexpr std::chrono::seconds kEndLimit{30};
// How soon a listening poll, or one waiting for its perch's lock, must end
// once it is asked to.
inline constexpr std::chrono::seconds kStopLimit{5};
// How soon after a relaying chain root's end its perch must be free: a copy
// may take a moment to follow its root.
inline constexpr std::chrono::seconds kFreedLimit{5};

#ifndef _WIN32
// The requests to stop that a POSIX tool must take, as the scenarios that
// send them all run them: each on a perch of its own, `id` or a prefix and
// `id`.
struct StopRequest {
  int signal;
  std::string_view name;
  std::string_view id;
};
inline constexpr StopRequest kStopRequests[] = {
    {SIGINT, "SIGINT", "stop-on-sigint"},
    {SIGTERM, "SIGTERM", "stop-on-sigterm"},
    {SIGHUP, "SIGHUP", "stop-on-sighup"},
};
#endif

// `poll ID listen OPTIONS...` in `home` with the trampoline guard set, so
// that the tool polls, and relays, rather than re-executing into a newer
// copy at start-up.
fixtures::ToolCommand listen(const std::filesystem::path& home, std::string_view id,
                             std::initializer_list<std::string_view> options);

// The same with --once first: the listener ends at its first message.
fixtures::ToolCommand listen_once(const std::filesystem::path& home, std::string_view id,
                                  std::initializer_list<std::string_view> options);

// The chain root's relay marker: "HANDOFF:" + id + " target=" + copy.
std::string relay_marker(std::string_view id, const std::filesystem::path& copy);

// The streams so far, as failure messages quote them.
std::string streams_so_far(const fixtures::BackgroundTool& tool);

// Waits until the record of perch `id` names `tool`'s process. Fails the
// scenario when the tool ends first or kStartLimit passes.
void wait_for_registration(fixtures::BackgroundTool& tool, const std::filesystem::path& home,
                           std::string_view id);

// Waits until the record of perch `id` names a process other than the
// chain root `root`: the copy it relays to has taken the perch over.
// Returns the copy's process id. Fails the scenario when the root ends
// first or kStartLimit passes.
std::int64_t wait_for_takeover(fixtures::BackgroundTool& root, const std::filesystem::path& home,
                               std::string_view id);

// Runs `poll` (with kEndLimit) again and again until it is not refused
// with DUPLICATE:, or kFreedLimit has passed; the last run's result.
fixtures::CapturedResult poll_until_admitted(fixtures::ToolCommand poll);

}  // namespace scenarios
