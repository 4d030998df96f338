// The vocabulary that the tool and the handoff suite share: the switches a
// caller sets on the tool, the markers the tool writes to its standard
// streams, its sentinel exit codes and the files it looks at. What of it
// two builds of the tool exchange in a handoff, and so must keep from one
// version to the next, is listed once in kAcrossVersions, which the
// README's section "What must stay the same between versions" follows.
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

// A perch: the directory veskery/ID holds its record and its inbox; its lock
// is the file veskery/ID.lock beside it.
inline constexpr std::string_view kRecordFileName = "info.json";
inline constexpr std::string_view kInboxDirName = "inbox";
inline constexpr std::string_view kLockFileSuffix = ".lock";
// The record's fields by which one build tells whether another holds the
// perch.
inline constexpr std::string_view kPidField = "pid";
inline constexpr std::string_view kPidStartField = "pid_start";
inline constexpr std::string_view kStateField = "state";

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
// The lookup: "plugins" -> kPluginId -> its first install record ->
// "installPath", the directory that holds the copy.
inline constexpr std::string_view kManifestPluginsKey = "plugins";
inline constexpr std::string_view kInstallPathKey = "installPath";

// The tool's executable file name on this platform.
#ifdef _WIN32
inline constexpr std::string_view kToolFileName = "vesk.exe";
#else
inline constexpr std::string_view kToolFileName = "vesk";
#endif

// What a handoff between two builds depends on: the older build that runs
// and the newer one it hands over to (or back) must agree on each, so none
// of them may change from one version to the next. `what` and `value` are
// a row of the README's table, word for word.
struct AcrossVersions {
  std::string_view what;
  std::string_view value;
};

inline constexpr AcrossVersions kAcrossVersions[] = {
    {"the guard switch", kTrampolineGuard},
    {"the handoff-child switch", kHandoffChild},
    {"the under-wrapper switch", kUnderWrapper},
    {"a switch's value", kSwitchOn},
    {"the data directory's variable", kKivHome},
    {"the perches directory, under it", kPerchesDirName},
    {"the record, in a perch", kRecordFileName},
    {"its process id", kPidField},
    {"its process's start time", kPidStartField},
    {"its state", kStateField},
    {"the inbox, in a perch", kInboxDirName},
    {"the lock, beside a perch: its name and", kLockFileSuffix},
    {"the manifest's directory, under the home", kManifestDir},
    {"the manifest", kManifestFileName},
    {"the lookup: under", kManifestPluginsKey},
    {"the plugin's install records", kPluginId},
    {"the first record's directory", kInstallPathKey},
    {"the relay marker", kHandoffMarker},
    {"the relay marker's target", kRelayTargetInfix},
    {"the bubble tag", kBubbleTag},
    {"the defer tag", kDeferTag},
    {"the refusal marker", kDuplicateMarker},
    {"the pulse", kPulseTrigger},
    {"a handoff child's exit code to bubble up", "42"},
    {"the exit code to defer to a wrapper", "2"},
};

}  // namespace handoff
