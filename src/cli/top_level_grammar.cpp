// The root `vesk` command and its twenty-nine subcommands, in listing order.
#include "cli/detail/live_subcommands.h"
#include "cli/grammar.h"
#include "cli/version.h"

namespace cli {
namespace {

using enum ArgForm;
using enum ValueType;

// Entries without .form are positionals, and their order here is the order in which words fill
// them. `setup a` gives id "a" and mode "listen"; `setup a b` gives mode "b". Designated
// initializers must follow the member order of ArgDef, so a new field cannot be added at just any
// spot.
constexpr ArgDef kSetupArgs[] = {
    {.id = "id", .value_name = "ID", .required = true},
    {.id = "mode", .value_name = "MODE", .default_value = "listen"},
};

// The id is the key under which a value is stored, while long_name is what the user types, so
// session_id is given as --session-id. With no options, timeout still reads 500 and the four flags
// read false, but session_id and pulse_interval have no entry, which lets a reader tell "not
// given" from a real value. Changing the timeout default means changing its help text as well,
// since the number is written in both.
constexpr ArgDef kPollArgs[] = {
    {.id = "id", .value_name = "ID", .required = true},
    {.id = "mode", .value_name = "MODE", .default_value = "listen"},
    {.id = "setup", .form = flag, .long_name = "setup", .type = boolean},
    {.id = "live", .form = flag, .long_name = "live", .type = boolean},
    {.id = "psyche", .form = flag, .long_name = "psyche", .type = boolean},
    {.id = "timeout",
     .form = option,
     .long_name = "timeout",
     .value_name = "TIMEOUT",
     .type = u64,
     .default_value = "500",
     .help = "TCP accept timeout in milliseconds (default: 500)"},
    {.id = "session_id",
     .form = option,
     .long_name = "session-id",
     .value_name = "SESSION_ID",
     .help = "Use this session ID instead of generating one (accepts Claude Code UUID)"},
    {.id = "pulse_interval",
     .form = option,
     .long_name = "pulse-interval",
     .value_name = "PULSE_INTERVAL",
     .type = u64,
     .help = "Pulse interval in seconds. Emit PULSE_TRIGGER and exit after this many seconds "
             "with no message"},
    {.id = "once",
     .form = flag,
     .long_name = "once",
     .type = boolean,
     .help = "Exit after delivering one event (legacy one-shot mode for Bash fallback callers). "
             "Default behavior is stream mode (long-running, one <EVENT> line per delivery)"},
};

// The target stays required when --reply-to is used: `send --reply-to bob` takes bob as the
// option's value and then fails for want of a TARGET. In `send bob ann --deferred`, bob is the
// target and ann is from; the flag may stand before, between or after them.
constexpr ArgDef kSendArgs[] = {
    {.id = "target", .value_name = "TARGET", .required = true},
    {.id = "from", .value_name = "FROM"},
    {.id = "reply_to",
     .form = option,
     .long_name = "reply-to",
     .value_name = "REPLY_TO",
     .help = "Reply to a sender (formerly standalone reply command)"},
    {.id = "deferred",
     .form = flag,
     .long_name = "deferred",
     .type = boolean,
     .help = "Deferred delivery: spool only, no TCP wake. Hooks deliver on natural cadence"},
};

// The required positional comes first on purpose. Words fill positionals from left to right, so
// with from in front, `ring bob` would fill from and then report the target as missing.
constexpr ArgDef kRingArgs[] = {
    {.id = "target", .value_name = "TARGET", .required = true},
    {.id = "from", .value_name = "FROM"},
};

// The conflict is declared on offline alone but holds for both orders. For `list --offline --all`
// the words sit at positions 1 and 2, so the error names all as the argument that cannot be used
// with offline; with the flags swapped, the names swap too. here and verbose combine freely with
// either.
constexpr ArgDef kListArgs[] = {
    {.id = "all",
     .form = flag,
     .long_name = "all",
     .type = boolean,
     .help = "Include offline perches alongside online ones"},
    {.id = "offline",
     .form = flag,
     .long_name = "offline",
     .type = boolean,
     .help = "Show only offline perches (mutually exclusive with --all)",
     .conflicts_with = "all"},
    {.id = "here",
     .form = flag,
     .long_name = "here",
     .type = boolean,
     .help = "Filter perches by current-cwd repo-name overlap (project_history)"},
    {.id = "verbose",
     .form = flag,
     .long_name = "verbose",
     .type = boolean,
     .help = "Show full per-agent info.json dump and pending count. Default emits one terse "
             "`{TAG}:{id}` line per agent"},
};

// Neither argument is required and no conflict is declared, so the parser accepts an id, --all,
// both or neither. Code that acts on the matches has to settle what each combination means.
constexpr ArgDef kStopArgs[] = {
    {.id = "id", .value_name = "ID"},
    {.id = "all", .form = flag, .long_name = "all", .type = boolean},
};

// Optional with no default: when the word is absent the matches hold no session_id entry, rather
// than an empty string.
constexpr ArgDef kCleanupSessionArgs[] = {
    {.id = "session_id", .value_name = "SESSION_ID"},
};

// A bare `reboot` parses, and its matches then have no id entry.
constexpr ArgDef kRebootArgs[] = {
    {.id = "id", .value_name = "ID"},
};

// signoff and stash
constexpr ArgDef kSignoffArgs[] = {
    {.id = "id", .value_name = "ID", .required = true},
    {.id = "has_psyche", .value_name = "HAS_PSYCHE"},
};

// Only the sender must be given. A single word always fills sender, so my_id cannot be passed
// alone.
constexpr ArgDef kReplyArgs[] = {
    {.id = "sender", .value_name = "SENDER", .required = true},
    {.id = "my_id", .value_name = "MY_ID"},
};

// message must stay last, because a text_list takes every word after its first one. In `new-alarm
// me 10m call back`, me and 10m fill the first two entries, the parser steps over message_file,
// and message becomes the two values "call" and "back". For the same reason --message-file has to
// come before the message: after "call" it would be stored as one more message word.
constexpr ArgDef kNewAlarmArgs[] = {
    {.id = "self_id", .value_name = "SELF_ID", .required = true},
    {.id = "time_spec", .value_name = "TIME_SPEC", .required = true},
    {.id = "message_file",
     .form = option,
     .long_name = "message-file",
     .value_name = "MESSAGE_FILE",
     .type = path,
     .help = "Optional path to a file whose contents are used as the alarm body. Takes "
             "precedence over stdin when set. Positional message args still win over both "
             "(MSYS-safe transports, D-14)"},
    {.id = "message", .value_name = "MESSAGE", .type = text_list},
};

// The value is kept as typed. The parser does not check that it has the form of a version, so code
// that uses it cannot assume so.
constexpr ArgDef kVersionRemindArgs[] = {
    {.id = "old",
     .value_name = "OLD",
     .required = true,
     .help = "The previous version to roll the sentinel back to (e.g. `1.10.9`). MUST match the "
             "`old` value from the <kiv-version-changelog> block Claude received \u2014 the "
             "subcommand has no way to infer it otherwise"},
};

// With no word given there is no self_id entry, and the command still parses.
constexpr ArgDef kListWorkingArgs[] = {
    {.id = "self_id", .value_name = "SELF_ID"},
};

// The fifth positional came later: callers that pass only four values keep
// parsing and read "0".
constexpr ArgDef kPsycheWrapperArgs[] = {
    {.id = "self_id", .value_name = "SELF_ID", .required = true},
    {.id = "period", .value_name = "PERIOD", .type = u64, .required = true},
    {.id = "gen", .value_name = "GEN", .type = u32, .required = true},
    {.id = "session_name", .value_name = "SESSION_NAME", .required = true},
    {.id = "pulse_psyche",
     .value_name = "PULSE_PSYCHE",
     .default_value = "0",
     .help = "260523-648: pulse-psyche gate passed as positional `\"1\"`/`\"0\"`. Parsed via "
             "`arg == \"1\"` inside the dispatch arm. Trailing slot per argv ordering `[wrapper, "
             "id, period, gen, session_name, pulse_psyche]`"},
};

// _spine-wrapper and _touch-wrapper
constexpr ArgDef kWrapperPairArgs[] = {
    {.id = "spine_id", .value_name = "SPINE_ID", .required = true},
    {.id = "touch_id", .value_name = "TOUCH_ID", .required = true},
};

// After a successful parse fix always has an entry, true or false, because finish() stores false
// for a flag that was not given.
constexpr ArgDef kDoctorArgs[] = {
    {.id = "fix",
     .form = flag,
     .long_name = "fix",
     .type = boolean,
     .help = "Auto-fix issues (clean stale perches, registry entries)"},
};

// Flags listed ahead of the positionals do not shift them: for `_echo-commune u s p` the parser
// steps over entries 0 and 1 and fills 2, 3 and 4. All three words are required, and leaving out
// more than one yields a single error that lists each. Since flags are matched by name, force and
// forward_to_self may be moved within the array, but the order of the three positionals is fixed
// by how callers pass them.
constexpr ArgDef kEchoCommuneArgs[] = {
    {.id = "force",
     .form = flag,
     .long_name = "force",
     .type = boolean,
     .help = "Phase 29 D12: bypass cadence + sentinel gates (wrapper-side check). PRESERVES the "
             "`VESK_ECHO_COMMUNE` recursion guard and the `--no-session-persistence` invariant "
             "unconditionally. Defaults to false so the existing Stop-hook and cadence callers "
             "stay backward compatible"},
    {.id = "forward_to_self",
     .form = flag,
     .long_name = "forward-to-self",
     .type = boolean,
     .help = "Phase 29 D8: when true, the subprocess dual-dispatches the `<EVENT "
             "type=\"echo_commune\" ...>` envelope to Self's inbox in addition to the existing "
             "Psyche-bundle delivery. Defaults to false so cadence + Stop-hook fires stay "
             "Psyche-only"},
    {.id = "session_uuid", .value_name = "SESSION_UUID", .required = true},
    {.id = "self_id", .value_name = "SELF_ID", .required = true},
    {.id = "psyche_id", .value_name = "PSYCHE_ID", .required = true},
};

// The parser records the name of the command it found, not the word typed, so code reading the
// matches needs to handle only "send".
constexpr std::string_view kSendAliases[] = {"deliver"};
// The alias is also written out in the about text of ring, so the two have to change together.
constexpr std::string_view kRingAliases[] = {"ask"};

// Array order is the listing order. The args, aliases and subcommands fields refer to the arrays
// rather than holding copies, so those arrays must have static lifetime, as the ones above do. The
// live entry gets its own subcommands from add_live_subcommands(), which has to work at compile
// time because this array is constexpr. Since live sets help_when_empty, a bare `vesk live` yields
// its help and not the missing_subcommand error. Hidden entries parse like the others.
constexpr CommandDef kTopLevel[] = {
    {.name = "setup",
     .variant = "Setup",
     .about = "Register a perch (listener inbox)",
     .args = kSetupArgs},
    {.name = "poll", .variant = "Poll", .about = "Poll for incoming messages", .args = kPollArgs},
    {.name = "send",
     .variant = "Send",
     .about = "Send a message to a target perch (fire-and-forget)",
     .aliases = kSendAliases,
     .args = kSendArgs},
    {.name = "ring",
     .variant = "Ring",
     .about = "Send a message and wait for reply (alias: ask)",
     .aliases = kRingAliases,
     .args = kRingArgs},
    {.name = "list",
     .variant = "List",
     .about = "List active perches. Default emits one terse line per agent (TAG:id). Pass "
              "--verbose for the full info.json dump and pending counts. Use --all to include "
              "offline, --offline for offline-only, --here to filter by current repo (matched "
              "via info.json.project_history overlap)",
     .args = kListArgs},
    {.name = "whoami",
     .variant = "Whoami",
     .about = "Identify which active perch belongs to this session"},
    {.name = "stop", .variant = "Stop", .about = "Stop a perch or all perches", .args = kStopArgs},
    {.name = "cleanup-session",
     .variant = "CleanupSession",
     .about = "Clean up a session",
     .args = kCleanupSessionArgs},
    {.name = "gsd-setup", .variant = "GsdSetup", .about = "Set up GSD workflow"},
    {.name = "reboot", .variant = "Reboot", .about = "Reboot an agent", .args = kRebootArgs},
    {.name = "signoff",
     .variant = "Signoff",
     .about = "Deprecated: use `live signoff` instead",
     .hidden = true,
     .args = kSignoffArgs},
    {.name = "stash",
     .variant = "Stash",
     .about = "Deprecated: use signoff instead",
     .hidden = true,
     .args = kSignoffArgs},
    {.name = "reply",
     .variant = "Reply",
     .about = "Deprecated: use `send --reply-to` instead",
     .hidden = true,
     .args = kReplyArgs},
    {.name = "session-resume", .variant = "SessionResume", .about = "Resume a session"},
    {.name = "plugin-session-start",
     .variant = "PluginSessionStart",
     .about = "Plugin SessionStart hook handler (env var injection + session-resume)"},
    detail::add_live_subcommands({.name = "live",
                                  .variant = "Live",
                                  .about = "Live agent subcommands",
                                  .subcommand_required = true,
                                  .help_when_empty = true}),
    {.name = "new-alarm",
     .variant = "NewAlarm",
     .about = "Schedule a one-shot timed reminder (formerly the live-scoped timed-pulse "
              "subcommand; relocated under $VESK because the Self listener owns firing. See "
              "Phase 18.7)",
     .args = kNewAlarmArgs},
    {.name = "version-remind",
     .variant = "VersionRemind",
     .about = "DEPRECATED (hotfix-260517-6om): 'Remind me later' AUQ option removed in v1.10.12 "
              "due to infinite-loop risk (sentinel rollback \u2192 next Stop fires immediately "
              "\u2192 loop). Subcommand retained for any in-flight invocations from older block "
              "payloads; do NOT advertise. Future cleanup: full removal in a later milestone",
     .hidden = true,
     .args = kVersionRemindArgs},
    {.name = "hook-subagent-start",
     .variant = "HookSubagentStart",
     .about = "Hidden: SubagentStart hook handler (reads stdin JSON)",
     .hidden = true},
    {.name = "hook-subagent-stop",
     .variant = "HookSubagentStop",
     .about = "Hidden: SubagentStop hook handler (reads stdin JSON)",
     .hidden = true},
    {.name = "list-working",
     .variant = "ListWorking",
     .about = "List active working perches",
     .args = kListWorkingArgs},
    {.name = "_psyche-wrapper",
     .variant = "PsycheWrapper",
     .about = "Hidden: Psyche wrapper loop (spawned by live start)",
     .hidden = true,
     .args = kPsycheWrapperArgs},
    {.name = "_spine-wrapper",
     .variant = "SpineWrapper",
     .about = "Hidden: Spine wrapper loop (spawned by boot-spine)",
     .hidden = true,
     .args = kWrapperPairArgs},
    {.name = "_touch-wrapper",
     .variant = "TouchWrapper",
     .about = "Hidden: Touch health-check loop (spawned by Spine wrapper)",
     .hidden = true,
     .args = kWrapperPairArgs},
    {.name = "hook-check",
     .variant = "HookCheck",
     .about = "Hidden: PreToolUse hook handler (reads stdin JSON)",
     .hidden = true},
    {.name = "hook-idle",
     .variant = "HookIdle",
     .about = "Hidden: Notification|idle_prompt hook handler (reads stdin JSON)",
     .hidden = true},
    {.name = "hook-prompt",
     .variant = "HookPrompt",
     .about = "Hidden: UserPromptSubmit hook handler (reads stdin JSON)",
     .hidden = true},
    {.name = "doctor",
     .variant = "Doctor",
     .about = "Run diagnostic checks on vesk/kiv health",
     .args = kDoctorArgs},
    {.name = "_echo-commune",
     .variant = "EchoCommune",
     .about = "Hidden: Echo commune handler (spawned by wrapper sentinel or Phase 29 trigger "
              "paths)",
     .hidden = true,
     .args = kEchoCommuneArgs},
};

// Takes no arguments of its own, so a word that names no subcommand is an error.
// subcommand_required is not set because help_when_empty already covers both `vesk` and `vesk --`.
// A non-empty version is what makes the parser accept --version and -V; for a command that leaves
// it empty, those words are looked up like any other option.
constexpr CommandDef kRoot = {
    .name = "vesk",
    .variant = "Cli",
    .about = "Ruvaziv vesk messaging for Claude Code",
    .subcommands = kTopLevel,
    .help_when_empty = true,
    .help_subcommand = true,
    .version = kVersion,
};

// The parser fetches these words under the id "command", so renaming it here alone would make
// `help live` show the root's help. Being a list, it takes several names, which are followed one
// level at a time, and it may be empty.
constexpr ArgDef kHelpArgs[] = {
    {.id = "command",
     .value_name = "COMMAND",
     .type = text_list,
     .help = "Print help for the subcommand(s)"},
};

// Kept out of kTopLevel because it is shared: the parser offers it under any command that sets
// help_subcommand. help_when_empty is left unset so that a bare `vesk help` gets through with no
// names and shows the help of `vesk`, not of `help`.
constexpr CommandDef kHelp = {
    .name = "help",
    .variant = "Help",
    .about = "Print this message or the help of the given subcommand(s)",
    .args = kHelpArgs,
};

}  // namespace

// The reference is to a constant with static lifetime, so it can be kept for the whole run and
// used during start-up without regard to initialization order.
const CommandDef& build_cli_command() {
  return kRoot;
}

// The parser compares typed words with this command's name and also parses the rest of a help
// request against it, so both uses follow a change made to kHelp.
const CommandDef& help_command() {
  return kHelp;
}

}  // namespace cli
