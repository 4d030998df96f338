// The vocabulary that the tool and the handoff suite share: the switches a
// caller sets on the tool, the markers the tool writes to its standard
// streams, its sentinel exit codes and the files it looks at.
#pragma once

#include <string_view>

namespace handoff {

// Switches: environment variables, set to "1" on the tool's process only.
inline constexpr std::string_view kTrampolineGuard = "KIV_TRAMPOLINE_GUARD";
inline constexpr std::string_view kHandoffChild = "VESK_HANDOFF_CHILD";
inline constexpr std::string_view kUnderWrapper = "VESK_UNDER_WRAPPER";
inline constexpr std::string_view kSwitchOn = "1";

// Where the tool keeps its data; defaults to $HOME/.kiv.
inline constexpr std::string_view kKivHome = "KIV_HOME";
inline constexpr std::string_view kKivDirName = ".kiv";
inline constexpr std::string_view kPerchesDirName = "veskery";

// Markers on the tool's standard error (standard output for the pulse).
inline constexpr std::string_view kTrampolineMarker = "HANDOFF: trampoline ->";
inline constexpr std::string_view kHandoffMarker = "HANDOFF:";
// The stdio-relay marker is kHandoffMarker + id + kRelayTargetInfix + path.
inline constexpr std::string_view kRelayTargetInfix = " target=";
inline constexpr std::string_view kDeferTag = "HANDOFF_DEFER:";
inline constexpr std::string_view kBubbleTag = "HANDOFF_BUBBLE:";
inline constexpr std::string_view kDuplicateMarker = "DUPLICATE:";
inline constexpr std::string_view kPulseTrigger = "PULSE_TRIGGER";
inline constexpr std::string_view kTrampolineExecFailed = "trampoline exec failed";
inline constexpr std::string_view kTrampolineSpawnFailed = "trampoline spawn failed";
inline constexpr std::string_view kNoOnlineListenersHint =
    "No online listeners. Pass --all to include offline.";

// Sentinel exit codes of a poll that finds a pending handoff.
inline constexpr int HANDOFF_DEFER_EXIT_CODE = 42;  // handoff child: bubble up
inline constexpr int UNDER_WRAPPER_DEFER_EXIT_CODE = 2;

// The host's plugin manifest, relative to the user's home directory.
inline constexpr std::string_view kManifestDir = ".claude/plugins";
inline constexpr std::string_view kManifestFileName = "installed_plugins.json";
inline constexpr std::string_view kPluginId = "kiv@nubrae";

// The tool's executable file name on this platform.
#ifdef _WIN32
inline constexpr std::string_view kToolFileName = "vesk.exe";
#else
inline constexpr std::string_view kToolFileName = "vesk";
#endif

}  // namespace handoff
