// The typed form of a parsed `vesk` command line: one struct per subcommand,
// one field per argument, named by the argument ids and in declaration order.
// Each struct lists its fields in `fields`, in that order; the conversion
// and the debug rendering walk the list and take the names, and the
// variant's name, from the grammar records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace cli {

namespace live {

// An aggregate without constructors, so it can be built from a braced list in declaration order.
// The bool has no initialiser of its own: Start{} makes it false, but a plain "Start s;" leaves it
// unset.
struct Start {
  std::string id;
  // Empty when --period was not given. No default is recorded at this level, so code that reads it
  // has to handle the absence.
  std::optional<std::uint64_t> period;
  bool pulse_psyche;
  // Has to stand after the fields, since the initialiser of a static member can only name members
  // already declared.
  static constexpr auto fields = std::tuple{&Start::id, &Start::period, &Start::pulse_psyche};
  // Compares the fields one by one in declaration order; the static list takes no part.
  bool operator==(const Start&) const = default;
};
// The type allows any combination, including no id with all false and an id with all true. Code
// that acts on it has to deal with each.
struct Stop {
  std::optional<std::string> id;
  bool all;
  static constexpr auto fields = std::tuple{&Stop::id, &Stop::all};
  bool operator==(const Stop&) const = default;
};
// Four bools in a row are easy to mix up in a braced list, as any order compiles. That all and
// offline exclude each other is recorded in the grammar; the struct can hold both.
struct List {
  bool all;
  bool offline;
  bool here;
  bool verbose;
  static constexpr auto fields =
      std::tuple{&List::all, &List::offline, &List::here, &List::verbose};
  bool operator==(const List&) const = default;
};
// Has the same shape as PsycheDownload and ClearPsyche but is a type of its own, because the
// active alternative of the variant is what tells the commands apart.
struct Commune {
  std::optional<std::string> self_id;
  static constexpr auto fields = std::tuple{&Commune::self_id};
  bool operator==(const Commune&) const = default;
};
// The argument is required, so a parsed value always has a number and zero needs no special
// meaning here.
struct PulseWait {
  std::uint64_t seconds;
  static constexpr auto fields = std::tuple{&PulseWait::seconds};
  bool operator==(const PulseWait&) const = default;
};
struct ListPsyches {
  // The type is spelled out as an empty tuple, so generic code can walk it like any other struct
  // and finds nothing to do. Two such values are always equal.
  static constexpr std::tuple<> fields{};
  bool operator==(const ListPsyches&) const = default;
};
struct PsycheDownload {
  std::optional<std::string> self_id;
  static constexpr auto fields = std::tuple{&PsycheDownload::self_id};
  bool operator==(const PsycheDownload&) const = default;
};
struct ClearPsyche {
  std::optional<std::string> self_id;
  static constexpr auto fields = std::tuple{&ClearPsyche::self_id};
  bool operator==(const ClearPsyche&) const = default;
};
// Two strings side by side: a swap compiles and has the same kinds, so the order has to be kept
// equal to the grammar's by hand.
struct SuppressDrift {
  std::string self_id;
  std::string project;
  static constexpr auto fields = std::tuple{&SuppressDrift::self_id, &SuppressDrift::project};
  bool operator==(const SuppressDrift&) const = default;
};
// Field for field the same as Start, but a separate alternative, so a visitor can treat reviving
// and starting differently.
struct Revive {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche;
  static constexpr auto fields = std::tuple{&Revive::id, &Revive::period, &Revive::pulse_psyche};
  bool operator==(const Revive&) const = default;
};
struct BootSpine {
  std::string id;
  static constexpr auto fields = std::tuple{&BootSpine::id};
  bool operator==(const BootSpine&) const = default;
};
// has_psyche is kept as the text that was typed, not turned into a bool. Both optionals keep "not
// given" apart from an empty string.
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  std::optional<std::string> message;
  static constexpr auto fields = std::tuple{&Signoff::id, &Signoff::has_psyche, &Signoff::message};
  bool operator==(const Signoff&) const = default;
};
struct AmendSignoff {
  std::string self_id;
  // The words are kept separately, as the command line delivered them; joining them is up to the
  // reader. No words gives an empty vector.
  std::vector<std::string> message;
  static constexpr auto fields = std::tuple{&AmendSignoff::self_id, &AmendSignoff::message};
  bool operator==(const AmendSignoff&) const = default;
};
// Begins with the two ids, then repeats the settings of Start under the same names, so period and
// pulse_psyche keep their meaning for the new agent.
struct Fork {
  std::string src;
  std::string new_id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche;
  static constexpr auto fields =
      std::tuple{&Fork::src, &Fork::new_id, &Fork::period, &Fork::pulse_psyche};
  bool operator==(const Fork&) const = default;
};
// An engaged but empty resolve is not the same as none: test has_value, not the length of the
// text.
struct PickSpec {
  std::optional<std::string> resolve;
  static constexpr auto fields = std::tuple{&PickSpec::resolve};
  bool operator==(const PickSpec&) const = default;
};

}  // namespace live

// In the order of the subcommands under `live`.
using LiveCommands =
    std::variant<live::Start, live::Stop, live::List, live::Commune, live::PulseWait,
                 live::ListPsyches, live::PsycheDownload, live::ClearPsyche, live::SuppressDrift,
                 live::Revive, live::BootSpine, live::Signoff, live::AmendSignoff, live::Fork,
                 live::PickSpec>;

namespace commands {

// mode is not optional, which obliges the grammar to mark the argument required or give it a
// default; otherwise its kind would be "optional text" and the model test would fail.
struct Setup {
  std::string id;
  std::string mode;
  static constexpr auto fields = std::tuple{&Setup::id, &Setup::mode};
  bool operator==(const Setup&) const = default;
};
// mode and timeout are plain because the grammar supplies defaults, shown in the help as listen
// and 500. session_id and pulse_interval have none and may be empty.
struct Poll {
  std::string id;
  std::string mode;
  bool setup;
  bool live;
  bool psyche;
  std::uint64_t timeout;
  std::optional<std::string> session_id;
  std::optional<std::uint64_t> pulse_interval;
  bool once;
  // Nine entries, of which four are flags: the order must follow both the declarations above and
  // the argument table, and flags swapped in the table alone would still have matching kinds.
  static constexpr auto fields = std::tuple{
      &Poll::id,      &Poll::mode,       &Poll::setup,          &Poll::live, &Poll::psyche,
      &Poll::timeout, &Poll::session_id, &Poll::pulse_interval, &Poll::once};
  bool operator==(const Poll&) const = default;
};
// from and reply_to stay empty when not given, so the struct does not guess a sender. The message
// body has no field here.
struct Send {
  std::string target;
  std::optional<std::string> from;
  std::optional<std::string> reply_to;
  bool deferred;
  static constexpr auto fields =
      std::tuple{&Send::target, &Send::from, &Send::reply_to, &Send::deferred};
  bool operator==(const Send&) const = default;
};
struct Ring {
  std::string target;
  std::optional<std::string> from;
  static constexpr auto fields = std::tuple{&Ring::target, &Ring::from};
  bool operator==(const Ring&) const = default;
};
// Has the same fields as live::List, but the namespaces make them two types, so one cannot be
// passed where the other is expected.
struct List {
  bool all;
  bool offline;
  bool here;
  bool verbose;
  static constexpr auto fields =
      std::tuple{&List::all, &List::offline, &List::here, &List::verbose};
  bool operator==(const List&) const = default;
};
struct Whoami {
  static constexpr std::tuple<> fields{};
  bool operator==(const Whoami&) const = default;
};
// Matches live::Stop in shape only; the two are reached by different commands and do not compare
// with each other.
struct Stop {
  std::optional<std::string> id;
  bool all;
  static constexpr auto fields = std::tuple{&Stop::id, &Stop::all};
  bool operator==(const Stop&) const = default;
};
struct CleanupSession {
  std::optional<std::string> session_id;
  static constexpr auto fields = std::tuple{&CleanupSession::session_id};
  bool operator==(const CleanupSession&) const = default;
};
struct GsdSetup {
  static constexpr std::tuple<> fields{};
  bool operator==(const GsdSetup&) const = default;
};
struct Reboot {
  std::optional<std::string> id;
  static constexpr auto fields = std::tuple{&Reboot::id};
  bool operator==(const Reboot&) const = default;
};
// Unlike live::Signoff it has no message field, so converting between the two has to decide what
// becomes of the message.
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  static constexpr auto fields = std::tuple{&Signoff::id, &Signoff::has_psyche};
  bool operator==(const Signoff&) const = default;
};
struct Stash {
  std::string id;
  std::optional<std::string> has_psyche;
  static constexpr auto fields = std::tuple{&Stash::id, &Stash::has_psyche};
  bool operator==(const Stash&) const = default;
};
struct Reply {
  std::string sender;
  std::optional<std::string> my_id;
  static constexpr auto fields = std::tuple{&Reply::sender, &Reply::my_id};
  bool operator==(const Reply&) const = default;
};
struct SessionResume {
  static constexpr std::tuple<> fields{};
  bool operator==(const SessionResume&) const = default;
};
struct PluginSessionStart {
  static constexpr std::tuple<> fields{};
  bool operator==(const PluginSessionStart&) const = default;
};
// Holds the nested command by value. The variant is not optional, as live needs a subcommand and
// standing alone ends in help before a model exists. Live{} would therefore hold live::Start, the
// first alternative, and not "nothing".
struct Live {
  LiveCommands command;
  static constexpr auto fields = std::tuple{&Live::command};
  bool operator==(const Live&) const = default;
};
// message comes last because a trailing list must be the last argument. message_file is the one
// path in the model, and nothing here rules out a file and words together.
struct NewAlarm {
  std::string self_id;
  std::string time_spec;
  std::optional<std::filesystem::path> message_file;
  std::vector<std::string> message;
  static constexpr auto fields = std::tuple{&NewAlarm::self_id, &NewAlarm::time_spec,
                                            &NewAlarm::message_file, &NewAlarm::message};
  bool operator==(const NewAlarm&) const = default;
};
struct VersionRemind {
  std::string old;
  static constexpr auto fields = std::tuple{&VersionRemind::old};
  bool operator==(const VersionRemind&) const = default;
};
struct HookSubagentStart {
  static constexpr std::tuple<> fields{};
  bool operator==(const HookSubagentStart&) const = default;
};
struct HookSubagentStop {
  static constexpr std::tuple<> fields{};
  bool operator==(const HookSubagentStop&) const = default;
};
struct ListWorking {
  std::optional<std::string> self_id;
  static constexpr auto fields = std::tuple{&ListWorking::self_id};
  bool operator==(const ListWorking&) const = default;
};
// pulse_psyche is text here, whereas Start holds a bool: this command receives it as a positional
// "1" or "0", with "0" as the default. Comparing it as a truth value would be wrong, as both texts
// are non-empty.
struct PsycheWrapper {
  std::string self_id;
  std::uint64_t period;
  // The width is part of the contract: the grammar must list this argument as u32, and changing
  // only one side fails the model test.
  std::uint32_t gen;
  std::string session_name;
  std::string pulse_psyche;
  static constexpr auto fields =
      std::tuple{&PsycheWrapper::self_id, &PsycheWrapper::period, &PsycheWrapper::gen,
                 &PsycheWrapper::session_name, &PsycheWrapper::pulse_psyche};
  bool operator==(const PsycheWrapper&) const = default;
};
// spine_id and touch_id are both plain text and also appear in TouchWrapper in the same order, so
// keep the two structs and their tables aligned.
struct SpineWrapper {
  std::string spine_id;
  std::string touch_id;
  static constexpr auto fields = std::tuple{&SpineWrapper::spine_id, &SpineWrapper::touch_id};
  bool operator==(const SpineWrapper&) const = default;
};
struct TouchWrapper {
  std::string spine_id;
  std::string touch_id;
  static constexpr auto fields = std::tuple{&TouchWrapper::spine_id, &TouchWrapper::touch_id};
  bool operator==(const TouchWrapper&) const = default;
};
struct HookCheck {
  static constexpr std::tuple<> fields{};
  bool operator==(const HookCheck&) const = default;
};
struct HookIdle {
  static constexpr std::tuple<> fields{};
  bool operator==(const HookIdle&) const = default;
};
struct HookPrompt {
  static constexpr std::tuple<> fields{};
  bool operator==(const HookPrompt&) const = default;
};
// fix is false unless the flag is given, so doctor without arguments needs no special case.
struct Doctor {
  bool fix;
  static constexpr auto fields = std::tuple{&Doctor::fix};
  bool operator==(const Doctor&) const = default;
};
// The flags come before the three ids, in the order of the grammar. The ids are all plain strings,
// so when building one by position, give the session first, then self, then psyche.
struct EchoCommune {
  bool force;
  bool forward_to_self;
  std::string session_uuid;
  std::string self_id;
  std::string psyche_id;
  static constexpr auto fields =
      std::tuple{&EchoCommune::force, &EchoCommune::forward_to_self, &EchoCommune::session_uuid,
                 &EchoCommune::self_id, &EchoCommune::psyche_id};
  bool operator==(const EchoCommune&) const = default;
};

}  // namespace commands

// In the order of the top-level subcommands.
using Commands =
    std::variant<commands::Setup, commands::Poll, commands::Send, commands::Ring, commands::List,
                 commands::Whoami, commands::Stop, commands::CleanupSession, commands::GsdSetup,
                 commands::Reboot, commands::Signoff, commands::Stash, commands::Reply,
                 commands::SessionResume, commands::PluginSessionStart, commands::Live,
                 commands::NewAlarm, commands::VersionRemind, commands::HookSubagentStart,
                 commands::HookSubagentStop, commands::ListWorking, commands::PsycheWrapper,
                 commands::SpineWrapper, commands::TouchWrapper, commands::HookCheck,
                 commands::HookIdle, commands::HookPrompt, commands::Doctor, commands::EchoCommune>;

// The result of a successful parse. An empty command is possible in the type because the root does
// not require a subcommand, even though running with no words at all is answered with help instead
// of a Cli.
struct Cli {
  std::optional<Commands> command;
  // Gives the top level the same field list as the commands, so code that walks fields can treat
  // it alike.
  static constexpr auto fields = std::tuple{&Cli::command};
  bool operator==(const Cli&) const = default;
};

}  // namespace cli
