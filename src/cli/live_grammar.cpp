// The fifteen subcommands of `vesk live`, in listing order.
#include "cli/detail/live_subcommands.h"

namespace cli::detail {
namespace {

using enum ArgForm;
using enum ValueType;

// Shared by revive and fork, so that both point to the one full explanation kept at start.
constexpr std::string_view kPulsePsycheSeeStart = "260523-648: see LiveCommands::Start";

// The order must follow the fields of live::Start, as arguments are matched to fields by position.
// An entry that sets no form is a positional, and one that sets no type holds text, so id becomes
// a plain std::string, while period, neither required nor defaulted, becomes an optional number.
constexpr ArgDef kStartArgs[] = {
    {.id = "id", .value_name = "ID", .required = true},
    {.id = "period", .form = option, .long_name = "period", .value_name = "PERIOD", .type = u64},
    {.id = "pulse_psyche",
     .form = flag,
     .long_name = "pulse-psyche",
     .type = boolean,
     .help = "260523-648: when set, routine cadence wakes (PULSE_TRIGGER) invoke the Psyche LLM "
             "resume turn. When unset (default), cadence wakes fire only the echo-commune gate"},
};

// Here id is not marked required and has no default, so the model holds it as optional. The table
// itself sets no rule between id and all.
constexpr ArgDef kStopArgs[] = {
    {.id = "id", .value_name = "ID"},
    {.id = "all", .form = flag, .long_name = "all", .type = boolean},
};

// All four are flags, so a comparison of kinds cannot tell them apart; when reordering, move the
// fields of live::List in the same way. The conflict is recorded on offline and names the other
// option by its long name, all, which has to exist in this same table.
constexpr ArgDef kListArgs[] = {
    {.id = "all",
     .form = flag,
     .long_name = "all",
     .type = boolean,
     .help = "Include offline live agents alongside online ones"},
    {.id = "offline",
     .form = flag,
     .long_name = "offline",
     .type = boolean,
     .help = "Show only offline live agents (mutually exclusive with --all)",
     .conflicts_with = "all"},
    {.id = "here",
     .form = flag,
     .long_name = "here",
     .type = boolean,
     .help = "Filter live agents by current-cwd repo-name overlap (project_history)"},
    {.id = "verbose",
     .form = flag,
     .long_name = "verbose",
     .type = boolean,
     .help = "Show full per-agent info.json dump and pending count. Default emits one terse "
             "`{TAG}:{id}` line per agent"},
};

// Used by commune, psyche-download and clear-psyche. A change here reaches all three commands, and
// the structs live::Commune, live::PsycheDownload and live::ClearPsyche have to change with it.
constexpr ArgDef kOptionalSelfIdArgs[] = {
    {.id = "self_id", .value_name = "SELF_ID"},
};

// Required and numeric, so the model has a plain std::uint64_t and needs no value for "not given".
constexpr ArgDef kPulseWaitArgs[] = {
    {.id = "seconds", .value_name = "SECONDS", .type = u64, .required = true},
};

// Positionals are told apart by their place alone: the first word is self_id, the second project.
// Both are required text, so keep this order equal to that of live::SuppressDrift by hand.
constexpr ArgDef kSuppressDriftArgs[] = {
    {.id = "self_id", .value_name = "SELF_ID", .required = true},
    {.id = "project", .value_name = "PROJECT", .required = true},
};

// Takes the same arguments as start; only the help of pulse_psyche differs. Keep the two tables in
// step if revive is to go on accepting what start accepts.
constexpr ArgDef kReviveArgs[] = {
    {.id = "id", .value_name = "ID", .required = true},
    {.id = "period", .form = option, .long_name = "period", .value_name = "PERIOD", .type = u64},
    {.id = "pulse_psyche",
     .form = flag,
     .long_name = "pulse-psyche",
     .type = boolean,
     .help = kPulsePsycheSeeStart},
};

// A single required word, held as a plain string in live::BootSpine.
constexpr ArgDef kBootSpineArgs[] = {
    {.id = "id", .value_name = "ID", .required = true},
};

// has_psyche is a positional and so takes text, not a boolean; leaving it out is different from
// giving any word. The letter m is the only short name in the grammar, and the naming test names
// this very argument, so a second short name needs a change there too.
constexpr ArgDef kSignoffArgs[] = {
    {.id = "id", .value_name = "ID", .required = true},
    {.id = "has_psyche", .value_name = "HAS_PSYCHE"},
    {.id = "message",
     .form = option,
     .long_name = "message",
     .short_name = 'm',
     .value_name = "MESSAGE",
     .help = "Optional final commune message bundled with signoff"},
};

// The list takes the remaining words and must stay last. It is not marked optional in the model:
// with no words after self_id it is simply an empty vector.
constexpr ArgDef kAmendSignoffArgs[] = {
    {.id = "self_id", .value_name = "SELF_ID", .required = true},
    {.id = "message", .value_name = "MESSAGE", .type = text_list},
};

// The source comes first and the new id second, the order in which the usage line shows them. The
// remaining two entries match those of start and end up as the last two fields of live::Fork.
constexpr ArgDef kForkArgs[] = {
    {.id = "src",
     .value_name = "SRC",
     .required = true,
     .help = "Source agent ID \u2014 must have an existing context file in psyches/tracked/"},
    {.id = "new_id",
     .value_name = "NEW_ID",
     .required = true,
     .help = "New agent ID \u2014 must not already have an veskery perch"},
    {.id = "period", .form = option, .long_name = "period", .value_name = "PERIOD", .type = u64},
    {.id = "pulse_psyche",
     .form = flag,
     .long_name = "pulse-psyche",
     .type = boolean,
     .help = kPulsePsycheSeeStart},
};

// A single option, without a default, so the model can tell "not given" from an empty name. Its
// presence is what selects the resolve kind of output described in the help text.
constexpr ArgDef kPickSpecArgs[] = {
    {.id = "resolve",
     .form = option,
     .long_name = "resolve",
     .value_name = "RESOLVE",
     .help = "Resolve a user-typed agent name against project + veskery state. When set, output "
             "kind is \"resolve\" instead of auto/pick/prompt-new"},
};

}  // namespace

constexpr CommandDef kLiveSubcommands[kLiveSubcommandCount] = {
    {.name = "start", .variant = "Start", .about = "Start a live agent", .args = kStartArgs},
    {.name = "stop",
     .variant = "Stop",
     .about = "Stop a live agent or all live agents",
     .args = kStopArgs},
    {.name = "list",
     .variant = "List",
     .about = "List live agents. Default emits one terse line per agent (TAG:id). Pass --verbose "
              "for the full info.json dump and pending counts. Use --all to include offline, "
              "--offline for offline-only, --here to filter by current repo",
     .args = kListArgs},
    {.name = "commune",
     .variant = "Commune",
     .about = "Send a communal update (reads message body from stdin)",
     .args = kOptionalSelfIdArgs},
    {.name = "pulse-wait",
     .variant = "PulseWait",
     .about = "Wait for a pulse",
     .args = kPulseWaitArgs},
    {.name = "list-psyches", .variant = "ListPsyches", .about = "List psyche processes"},
    {.name = "psyche-download",
     .variant = "PsycheDownload",
     .about = "Download psyche state",
     .args = kOptionalSelfIdArgs},
    {.name = "clear-psyche",
     .variant = "ClearPsyche",
     .about = "Clear psyche state",
     .args = kOptionalSelfIdArgs},
    {.name = "suppress-drift",
     .variant = "SuppressDrift",
     .about = "Write a per-(self_id, project) drift suppression marker so future psyche-download "
              "invocations skip the same-project drift directive (D-09 \"Don't ask again\" "
              "option)",
     .args = kSuppressDriftArgs},
    {.name = "revive", .variant = "Revive", .about = "Revive a live agent", .args = kReviveArgs},
    {.name = "boot-spine",
     .variant = "BootSpine",
     .about = "Start the Spine supervisor",
     .args = kBootSpineArgs},
    {.name = "signoff",
     .variant = "Signoff",
     .about = "Graceful signoff with INIT_SIGNOFF",
     .args = kSignoffArgs},
    {.name = "amend-signoff",
     .variant = "AmendSignoff",
     .about = "Amend Psyche context after signoff with additional notes",
     .args = kAmendSignoffArgs},
    {.name = "fork",
     .variant = "Fork",
     .about = "Fork an existing live agent's psyche state to a new ID and start it. Copies "
              "{src}.md and {src}-memformat.xml from psyche_dir, then runs `live start "
              "<new_id>`. Both ids are validated against id_validate regex",
     .args = kForkArgs},
    {.name = "pick-spec",
     .variant = "PickSpec",
     .about = "Build an AskUserQuestion-ready JSON spec for /kiv:live no-arg picker. Without "
              "--resolve, emits an `auto`/`pick`/`prompt-new` spec based on project-local repo "
              "history. With --resolve <name>, emits a `resolve` spec describing cross-repo "
              "collision state for that name",
     .args = kPickSpecArgs},
};

}  // namespace cli::detail
