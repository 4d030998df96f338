// The typed form of a parsed `vesk` command line: one struct per subcommand,
// one field per argument, named by the argument ids and in declaration order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cli {

namespace live {

struct Start {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche;
  bool operator==(const Start&) const = default;
};
struct Stop {
  std::optional<std::string> id;
  bool all;
  bool operator==(const Stop&) const = default;
};
struct List {
  bool all;
  bool offline;
  bool here;
  bool verbose;
  bool operator==(const List&) const = default;
};
struct Commune {
  std::optional<std::string> self_id;
  bool operator==(const Commune&) const = default;
};
struct PulseWait {
  std::uint64_t seconds;
  bool operator==(const PulseWait&) const = default;
};
struct ListPsyches {
  bool operator==(const ListPsyches&) const = default;
};
struct PsycheDownload {
  std::optional<std::string> self_id;
  bool operator==(const PsycheDownload&) const = default;
};
struct ClearPsyche {
  std::optional<std::string> self_id;
  bool operator==(const ClearPsyche&) const = default;
};
struct SuppressDrift {
  std::string self_id;
  std::string project;
  bool operator==(const SuppressDrift&) const = default;
};
struct Revive {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche;
  bool operator==(const Revive&) const = default;
};
struct BootSpine {
  std::string id;
  bool operator==(const BootSpine&) const = default;
};
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  std::optional<std::string> message;
  bool operator==(const Signoff&) const = default;
};
struct AmendSignoff {
  std::string self_id;
  std::vector<std::string> message;
  bool operator==(const AmendSignoff&) const = default;
};
struct Fork {
  std::string src;
  std::string new_id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche;
  bool operator==(const Fork&) const = default;
};
struct PickSpec {
  std::optional<std::string> resolve;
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

struct Setup {
  std::string id;
  std::string mode;
  bool operator==(const Setup&) const = default;
};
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
  bool operator==(const Poll&) const = default;
};
struct Send {
  std::string target;
  std::optional<std::string> from;
  std::optional<std::string> reply_to;
  bool deferred;
  bool operator==(const Send&) const = default;
};
struct Ring {
  std::string target;
  std::optional<std::string> from;
  bool operator==(const Ring&) const = default;
};
struct List {
  bool all;
  bool offline;
  bool here;
  bool verbose;
  bool operator==(const List&) const = default;
};
struct Whoami {
  bool operator==(const Whoami&) const = default;
};
struct Stop {
  std::optional<std::string> id;
  bool all;
  bool operator==(const Stop&) const = default;
};
struct CleanupSession {
  std::optional<std::string> session_id;
  bool operator==(const CleanupSession&) const = default;
};
struct GsdSetup {
  bool operator==(const GsdSetup&) const = default;
};
struct Reboot {
  std::optional<std::string> id;
  bool operator==(const Reboot&) const = default;
};
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  bool operator==(const Signoff&) const = default;
};
struct Stash {
  std::string id;
  std::optional<std::string> has_psyche;
  bool operator==(const Stash&) const = default;
};
struct Reply {
  std::string sender;
  std::optional<std::string> my_id;
  bool operator==(const Reply&) const = default;
};
struct SessionResume {
  bool operator==(const SessionResume&) const = default;
};
struct PluginSessionStart {
  bool operator==(const PluginSessionStart&) const = default;
};
struct Live {
  LiveCommands command;
  bool operator==(const Live&) const = default;
};
struct NewAlarm {
  std::string self_id;
  std::string time_spec;
  std::optional<std::filesystem::path> message_file;
  std::vector<std::string> message;
  bool operator==(const NewAlarm&) const = default;
};
struct VersionRemind {
  std::string old;
  bool operator==(const VersionRemind&) const = default;
};
struct HookSubagentStart {
  bool operator==(const HookSubagentStart&) const = default;
};
struct HookSubagentStop {
  bool operator==(const HookSubagentStop&) const = default;
};
struct ListWorking {
  std::optional<std::string> self_id;
  bool operator==(const ListWorking&) const = default;
};
struct PsycheWrapper {
  std::string self_id;
  std::uint64_t period;
  std::uint32_t gen;
  std::string session_name;
  std::string pulse_psyche;
  bool operator==(const PsycheWrapper&) const = default;
};
struct SpineWrapper {
  std::string spine_id;
  std::string touch_id;
  bool operator==(const SpineWrapper&) const = default;
};
struct TouchWrapper {
  std::string spine_id;
  std::string touch_id;
  bool operator==(const TouchWrapper&) const = default;
};
struct HookCheck {
  bool operator==(const HookCheck&) const = default;
};
struct HookIdle {
  bool operator==(const HookIdle&) const = default;
};
struct HookPrompt {
  bool operator==(const HookPrompt&) const = default;
};
struct Doctor {
  bool fix;
  bool operator==(const Doctor&) const = default;
};
struct EchoCommune {
  bool force;
  bool forward_to_self;
  std::string session_uuid;
  std::string self_id;
  std::string psyche_id;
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

struct Cli {
  std::optional<Commands> command;
  bool operator==(const Cli&) const = default;
};

}  // namespace cli
