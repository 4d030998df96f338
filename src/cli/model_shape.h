// What the debug rendering and the conversion need to know of each model
// struct: its variant name and its fields (name and member) in declaration
// order. One specialisation of Shape per struct of model.h.
#pragma once

#include <string_view>
#include <tuple>

#include "cli/model.h"

namespace cli {

// Pairs a member's name with a pointer to that member, so code that holds an object can reach the
// value as object.*member. T is part of the type, so fields of different types need a tuple rather
// than an array.
template <class Struct, class T>
struct Field {
  // Views the literal that #member produces. A literal has static storage, so the view stays valid
  // for the whole run.
  std::string_view name;
  T Struct::*member;
};
// Lets VESK_FIELD write Field without template arguments: Field{"id", &live::Start::id} takes
// Struct as live::Start and T as the type of id, both from the member pointer. The name is matched
// as const char* because the macro passes a string literal.
template <class Struct, class T>
Field(const char*, T Struct::*) -> Field<Struct, T>;

// Declared without a definition, so using the Shape of a struct that has no entry below fails to
// compile instead of rendering nothing.
template <class Struct>
struct Shape;

// Both constants are constexpr, so the table costs no work at run time. With no field arguments
// make_tuple returns an empty tuple, which is how entries such as ListPsyches work. The closing
// semicolon comes from each use, and the macros are undefined at the end of the header, so a new
// entry belongs above that point.
#define VESK_SHAPE(type, name, ...)                              \
  template <>                                                    \
  struct Shape<type> {                                           \
    static constexpr std::string_view variant = name;            \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__); \
  }
// One member token gives both the text and the pointer, so the two cannot drift apart. Renaming a
// member in the model therefore also changes the rendered text that the tests compare.
#define VESK_FIELD(type, member) \
  Field {                        \
#member, &type::member       \
  }

// live
VESK_SHAPE(live::Start, "Start", VESK_FIELD(live::Start, id), VESK_FIELD(live::Start, period),
           VESK_FIELD(live::Start, pulse_psyche));
VESK_SHAPE(live::Stop, "Stop", VESK_FIELD(live::Stop, id), VESK_FIELD(live::Stop, all));
// live::List and commands::List share the variant name "List" and the same field names, but they
// are separate types with separate entries. In rendered text, the enclosing Live { command: ... }
// is what tells them apart.
VESK_SHAPE(live::List, "List", VESK_FIELD(live::List, all), VESK_FIELD(live::List, offline),
           VESK_FIELD(live::List, here), VESK_FIELD(live::List, verbose));
VESK_SHAPE(live::Commune, "Commune", VESK_FIELD(live::Commune, self_id));
VESK_SHAPE(live::PulseWait, "PulseWait", VESK_FIELD(live::PulseWait, seconds));
// With no fields, the tests expect the bare name ListPsyches, without braces.
VESK_SHAPE(live::ListPsyches, "ListPsyches");
VESK_SHAPE(live::PsycheDownload, "PsycheDownload", VESK_FIELD(live::PsycheDownload, self_id));
VESK_SHAPE(live::ClearPsyche, "ClearPsyche", VESK_FIELD(live::ClearPsyche, self_id));
VESK_SHAPE(live::SuppressDrift, "SuppressDrift", VESK_FIELD(live::SuppressDrift, self_id),
           VESK_FIELD(live::SuppressDrift, project));
VESK_SHAPE(live::Revive, "Revive", VESK_FIELD(live::Revive, id), VESK_FIELD(live::Revive, period),
           VESK_FIELD(live::Revive, pulse_psyche));
VESK_SHAPE(live::BootSpine, "BootSpine", VESK_FIELD(live::BootSpine, id));
VESK_SHAPE(live::Signoff, "Signoff", VESK_FIELD(live::Signoff, id),
           VESK_FIELD(live::Signoff, has_psyche), VESK_FIELD(live::Signoff, message));
// message is a list here, not an optional string as in live::Signoff, and renders as [] when
// empty.
VESK_SHAPE(live::AmendSignoff, "AmendSignoff", VESK_FIELD(live::AmendSignoff, self_id),
           VESK_FIELD(live::AmendSignoff, message));
VESK_SHAPE(live::Fork, "Fork", VESK_FIELD(live::Fork, src), VESK_FIELD(live::Fork, new_id),
           VESK_FIELD(live::Fork, period), VESK_FIELD(live::Fork, pulse_psyche));
VESK_SHAPE(live::PickSpec, "PickSpec", VESK_FIELD(live::PickSpec, resolve));

// top level
VESK_SHAPE(commands::Setup, "Setup", VESK_FIELD(commands::Setup, id),
           VESK_FIELD(commands::Setup, mode));
VESK_SHAPE(commands::Poll, "Poll", VESK_FIELD(commands::Poll, id), VESK_FIELD(commands::Poll, mode),
           VESK_FIELD(commands::Poll, setup), VESK_FIELD(commands::Poll, live),
           VESK_FIELD(commands::Poll, psyche), VESK_FIELD(commands::Poll, timeout),
           VESK_FIELD(commands::Poll, session_id), VESK_FIELD(commands::Poll, pulse_interval),
           VESK_FIELD(commands::Poll, once));
VESK_SHAPE(commands::Send, "Send", VESK_FIELD(commands::Send, target),
           VESK_FIELD(commands::Send, from), VESK_FIELD(commands::Send, reply_to),
           VESK_FIELD(commands::Send, deferred));
VESK_SHAPE(commands::Ring, "Ring", VESK_FIELD(commands::Ring, target),
           VESK_FIELD(commands::Ring, from));
VESK_SHAPE(commands::List, "List", VESK_FIELD(commands::List, all),
           VESK_FIELD(commands::List, offline), VESK_FIELD(commands::List, here),
           VESK_FIELD(commands::List, verbose));
VESK_SHAPE(commands::Whoami, "Whoami");
VESK_SHAPE(commands::Stop, "Stop", VESK_FIELD(commands::Stop, id), VESK_FIELD(commands::Stop, all));
VESK_SHAPE(commands::CleanupSession, "CleanupSession",
           VESK_FIELD(commands::CleanupSession, session_id));
VESK_SHAPE(commands::GsdSetup, "GsdSetup");
VESK_SHAPE(commands::Reboot, "Reboot", VESK_FIELD(commands::Reboot, id));
VESK_SHAPE(commands::Signoff, "Signoff", VESK_FIELD(commands::Signoff, id),
           VESK_FIELD(commands::Signoff, has_psyche));
VESK_SHAPE(commands::Stash, "Stash", VESK_FIELD(commands::Stash, id),
           VESK_FIELD(commands::Stash, has_psyche));
VESK_SHAPE(commands::Reply, "Reply", VESK_FIELD(commands::Reply, sender),
           VESK_FIELD(commands::Reply, my_id));
VESK_SHAPE(commands::SessionResume, "SessionResume");
VESK_SHAPE(commands::PluginSessionStart, "PluginSessionStart");
// command holds one of the live structs, so renderings nest: "live stop" gives Live { command:
// Stop { id: None, all: false } }.
VESK_SHAPE(commands::Live, "Live", VESK_FIELD(commands::Live, command));
VESK_SHAPE(commands::NewAlarm, "NewAlarm", VESK_FIELD(commands::NewAlarm, self_id),
           VESK_FIELD(commands::NewAlarm, time_spec), VESK_FIELD(commands::NewAlarm, message_file),
           VESK_FIELD(commands::NewAlarm, message));
VESK_SHAPE(commands::VersionRemind, "VersionRemind", VESK_FIELD(commands::VersionRemind, old));
VESK_SHAPE(commands::HookSubagentStart, "HookSubagentStart");
VESK_SHAPE(commands::HookSubagentStop, "HookSubagentStop");
VESK_SHAPE(commands::ListWorking, "ListWorking", VESK_FIELD(commands::ListWorking, self_id));
// pulse_psyche is text here and renders in quotes, as in "0", whereas in live::Start it renders as
// true or false.
VESK_SHAPE(commands::PsycheWrapper, "PsycheWrapper", VESK_FIELD(commands::PsycheWrapper, self_id),
           VESK_FIELD(commands::PsycheWrapper, period), VESK_FIELD(commands::PsycheWrapper, gen),
           VESK_FIELD(commands::PsycheWrapper, session_name),
           VESK_FIELD(commands::PsycheWrapper, pulse_psyche));
VESK_SHAPE(commands::SpineWrapper, "SpineWrapper", VESK_FIELD(commands::SpineWrapper, spine_id),
           VESK_FIELD(commands::SpineWrapper, touch_id));
VESK_SHAPE(commands::TouchWrapper, "TouchWrapper", VESK_FIELD(commands::TouchWrapper, spine_id),
           VESK_FIELD(commands::TouchWrapper, touch_id));
VESK_SHAPE(commands::HookCheck, "HookCheck");
VESK_SHAPE(commands::HookIdle, "HookIdle");
VESK_SHAPE(commands::HookPrompt, "HookPrompt");
VESK_SHAPE(commands::Doctor, "Doctor", VESK_FIELD(commands::Doctor, fix));
// The flags stand before the ids here although the command line accepts them on either side. The
// order of this tuple is the one seen in the rendered text.
VESK_SHAPE(commands::EchoCommune, "EchoCommune", VESK_FIELD(commands::EchoCommune, force),
           VESK_FIELD(commands::EchoCommune, forward_to_self),
           VESK_FIELD(commands::EchoCommune, session_uuid),
           VESK_FIELD(commands::EchoCommune, self_id),
           VESK_FIELD(commands::EchoCommune, psyche_id));

#undef VESK_FIELD
#undef VESK_SHAPE

}  // namespace cli
