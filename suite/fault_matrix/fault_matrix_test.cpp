// The suite catches the faults it exists for: each row runs a scenario
// executable (the twenty's or the extended set's), filtered to one
// scenario, against the reference tool with one deliberate fault switched
// on (VESK_REFERENCE_FAULT), and expects that scenario to fail with the
// message of the check that the fault trips. Every row also checks that the
// run left nothing behind: no temporary directory, no process.
//
// A fault that leaves a process running trips no check of a scenario: its
// rows expect the scenario to pass and the suite to end that process with
// the scenario.
//
// Checks that no fault of the tool can trip, and so have no row:
// - "expected vesk.exe in install_dir for this test": only a tool file that
//   is missing from its own directory trips it, and then the suite could not
//   run the tool at all;
// - the "failed to run vesk ..." steps: only a tool that cannot be started.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "whole_suite/suite_child.h"

namespace {

namespace fs = std::filesystem;

// Which scenario executable a row runs.
enum class Set { twenty, extended };

const char* set_name(Set set) {
  return set == Set::twenty ? "handoff_integration" : "handoff_extended";
}

std::string set_executable(Set set) {
  return set == Set::twenty ? "" : EXTENDED_EXE;
}

struct FaultRow {
  const char* fault;
  const char* scenario;
  const char* message;  // a fragment of the failure message that names the check
  Set set = Set::twenty;
};

constexpr char kExitNot0[] = "assertion `left == right` failed\n  left: 1\n right: 0";

const FaultRow kFaultRows[] = {
    // The tool runs `list` itself when no newer copy is usable.
    {"list-exits-1", "handoff_none_when_manifest_missing_passes_through", kExitNot0},
    {"trampoline-word-for-missing-manifest", "handoff_none_when_manifest_missing_passes_through",
     "no trampoline output expected with missing manifest, got: "},
    {"handoff-line-in-pass-through", "handoff_none_when_manifest_missing_passes_through",
     "no HANDOFF marker expected with missing manifest, got: "},
    {"list-without-hint", "handoff_none_when_manifest_missing_passes_through",
     "expected LIST-05 hint in stderr, got: "},
    {"list-exits-1", "handoff_none_when_manifest_malformed_passes_through", kExitNot0},
    {"trampoline-word-for-malformed-manifest",
     "handoff_none_when_manifest_malformed_passes_through",
     "malformed manifest must not produce trampoline output, got: "},
    {"handoff-line-in-pass-through", "handoff_none_when_manifest_malformed_passes_through",
     "no HANDOFF marker expected with malformed manifest, got: "},
    {"list-exits-1", "handoff_none_when_kiv_nubrae_missing", kExitNot0},
    {"handoff-line-in-pass-through", "handoff_none_when_kiv_nubrae_missing",
     "no HANDOFF marker expected with missing kiv@nubrae, got: "},
    {"list-exits-1", "handoff_none_when_installpath_has_no_binary", kExitNot0},
    {"handoff-line-in-pass-through", "handoff_none_when_installpath_has_no_binary",
     "no HANDOFF marker expected when installPath has no vesk.exe, got: "},
    {"list-exits-1", "handoff_none_when_installpath_points_to_same_binary", kExitNot0},
    {"trampoline-to-self", "handoff_none_when_installpath_points_to_same_binary",
     "HANDOFF marker must not appear when target == current_exe, got: "},
    // The manifest as users have it: the first install record counts, its
    // size is some hundreds of plugins, the own directory may be spelt
    // another way.
    {"manifest-last-install-record-counts", "handoff_none_when_installpath_points_to_same_binary",
     "no handoff when the first install record names the running tool's own directory (as the "
     "suite writes it) and a second one a copy; got exit code 0, stderr: HANDOFF: trampoline -> "},
    {"running-copy-told-by-path-text", "handoff_none_when_installpath_points_to_same_binary",
     "no handoff when the first install record names the running tool's own directory (with a "
     "'.' component) and a second one a copy; got exit code "},
    {"manifest-last-install-record-counts", "trampoline_forwards_to_new_binary",
     "a manifest with two install records of kiv@nubrae, the copy's first names the copy to hand "
     "off to: expected 'HANDOFF: trampoline ->' and "},
    {"install-path-with-space-ignored", "trampoline_forwards_to_new_binary",
     "an install path 'Plugin Cache (x86)/kiv 1.2.0 #2' names the copy to hand off to: expected "
     "'HANDOFF: trampoline ->' and "},
    {"running-copy-told-ignoring-case", "trampoline_forwards_to_new_binary",
     "an install path that differs from the running tool's folder only in letter case names the "
     "copy to hand off to: expected 'HANDOFF: trampoline ->' and "},
    {"manifest-capped-at-64-kib", "trampoline_forwards_to_new_binary",
     "a manifest with some hundreds of plugins, kiv@nubrae last names the copy to hand off to: "
     "expected 'HANDOFF: trampoline ->' and "},

    // Output beyond what the suite keeps of a stream fails the scenario,
    // whichever stream, for a run to its end or one in the background
    // (found while it runs, so its size is what it had written by then).
    {"stdout-flood", "handoff_none_when_manifest_missing_passes_through",
     "the tool wrote more than the 16777216 bytes the suite keeps of a stream to stdout: "
     "1073741824 bytes; the rest was read and dropped"},
    {"stderr-flood", "handoff_none_when_kiv_nubrae_missing",
     "the tool wrote more than the 16777216 bytes the suite keeps of a stream to stderr: "},
    {"stdout-flood", "chain_root_relays_to_copy_installed_while_listening",
     "chain root wrote more than the 16777216 bytes the suite keeps of a stream to stdout: ",
     Set::extended},

    // The tool re-executes into a newer copy, unless guarded.
    {"trampoline-marker-on-stdout", "trampoline_forwards_to_new_binary",
     "expected 'HANDOFF: trampoline ->' marker proving exec happened; got stderr='"},
    {"trampoline-marker-without-path", "trampoline_forwards_to_new_binary",
     "HANDOFF marker should reference binary_b's path; got stderr='"},
    {"trampoline-exec-fails", "trampoline_forwards_to_new_binary",
     "trampoline should succeed, stderr: "},
    {"trampoline-spawn-fails", "trampoline_forwards_to_new_binary",
     "trampoline should succeed, stderr: "},
    {"exit-2-after-trampoline", "trampoline_forwards_to_new_binary",
     "exit code 2 unexpected; stderr: "},
    {"help-exits-1", "trampoline_guard_breaks_infinite_loop", kExitNot0},
    {"help-without-banner", "trampoline_guard_breaks_infinite_loop",
     "expected help banner, got stdout='"},
    {"trampoline-despite-guard", "trampoline_guard_breaks_infinite_loop",
     "HANDOFF marker must not appear when guard is set, got stderr: "},
    {"guard-notice-on-stderr", "trampoline_guard_breaks_infinite_loop",
     "trampoline should be guarded, got stderr: "},

    // A handoff child passes the duplicate guard, keeps the inbox, bubbles up.
    {"duplicate-without-marker", "handoff_child_env_bypasses_duplicate_guard",
     "control run must emit DUPLICATE (validates guard works); got: "},
    {"duplicate-exits-0", "handoff_child_env_bypasses_duplicate_guard",
     "control run must exit 1 on DUPLICATE"},
    {"handoff-child-not-bypassing-guard", "handoff_child_env_bypasses_duplicate_guard",
     "with VESK_HANDOFF_CHILD=1, DUPLICATE must NOT appear; got: "},
    {"handoff-child-exits-1", "handoff_child_env_bypasses_duplicate_guard",
     "with bypass, exit must not be 1 (DUPLICATE); got code=1"},
    {"handoff-child-not-bypassing-guard", "handoff_child_does_not_wipe_inbox",
     "exit code must not be 1 \u2014 bypass may have failed; stderr: "},
    {"handoff-child-recreates-inbox", "handoff_child_does_not_wipe_inbox",
     "inbox/foo.msg must survive handoff child spawn (no --setup in argv)"},
    {"poll-consumes-a-waiting-message", "handoff_child_does_not_wipe_inbox",
     "inbox/bar.msg must survive handoff child spawn (no --setup in argv)"},
    {"bubble-exits-2", "handoff_child_defers_via_sentinel_exit_code",
     "Fix D: handoff-child must exit with HANDOFF_DEFER_EXIT_CODE (42), got code=2 "},
    {"bubble-tag-with-space", "handoff_child_defers_via_sentinel_exit_code",
     "Fix D: stderr must contain 'HANDOFF_BUBBLE:fix-d-defer-test'; got: "},
    {"bubble-and-relay-marker", "handoff_child_defers_via_sentinel_exit_code",
     "Fix D: stderr MUST NOT contain stdio-relay 'HANDOFF:fix-d-defer-test target='"},
    // The one slow row: the suite ends the hanging tool at its 20-second limit.
    {"handoff-child-never-exits", "handoff_child_defers_via_sentinel_exit_code",
     "Fix D: handoff-child must exit with HANDOFF_DEFER_EXIT_CODE (42), got code=-1 "},

    // Under a wrapper a poll defers with exit code 2, and otherwise polls.
    {"defer-exits-42", "under_wrapper_env_causes_exit_2_and_defer_tag",
     "exit code must be 2 for HANDOFF_DEFER; stderr='"},
    {"defer-tag-with-space", "under_wrapper_env_causes_exit_2_and_defer_tag",
     "stderr must contain 'HANDOFF_DEFER:under-wrap-defer-test'; got: "},
    {"defer-and-relay-marker", "under_wrapper_env_causes_exit_2_and_defer_tag",
     "stderr must NOT contain stdio-relay 'HANDOFF:under-wrap-defer-test target='; got: "},
    {"pulse-exits-1", "under_wrapper_env_without_handoff_polls_normally",
     "without handoff, poll must exit 0 on PULSE_TRIGGER; stderr='"},
    {"pulse-on-stderr", "under_wrapper_env_without_handoff_polls_normally",
     "stdout must contain PULSE_TRIGGER; got: "},
    {"defer-tag-without-pending-handoff", "under_wrapper_env_without_handoff_polls_normally",
     "stderr must NOT contain HANDOFF_DEFER when no handoff is pending; got: "},

    // `live start` keeps the psyche perch nested and relocates a flat one.
    {"psyche-ready-only-flat", "nested_psyche_layout", "expected nested psyche ready file at "},
    {"psyche-perch-in-both-places", "nested_psyche_layout",
     "legacy flat psyche path must NOT exist for a fresh start; stderr="},
    {"relocation-drops-record", "psyche_relocate_on_start",
     "expected migrated info.json at nested path "},
    {"relocation-leaves-flat-dir", "psyche_relocate_on_start",
     "legacy flat psyche perch should have been removed after relocate; stderr="},

    // The extended set. A chain root relays to a copy installed while it
    // listens: marker, the copy's output, the copy's exit code.
    {"root-ignores-late-handoff", "chain_root_relays_to_copy_installed_while_listening",
     "the chain root must report its relay to the copy installed while it listens: "
     "'HANDOFF:relay-late-copy target=",
     Set::extended},
    {"relay-drops-copy-output", "chain_root_relays_to_copy_installed_while_listening",
     "the copy's PULSE_TRIGGER must reach the chain root's stdout; got stdout=''", Set::extended},
    {"relay-exit-code-lost", "chain_root_relays_to_copy_installed_while_listening",
     "assertion `left == right` failed: the chain root must end with its copy's exit code "
     "(0 after its pulse); stderr='",
     Set::extended},
    // Messages waiting when the root hands off survive it.
    {"relay-resets-inbox", "messages_survive_chain_root_relay",
     "inbox/waiting-1.msg, waiting in the inbox before the relay, must survive the relay; ",
     Set::extended},
    // Of polls started at once, one is admitted; a killed listener's perch
    // is taken over.
    {"claim-checks-then-registers-unlocked", "concurrent_polls_admit_one_listener",
     "of 8 polls of one perch started at once, exactly one must not be refused with "
     "DUPLICATE:; 8 were not:",
     Set::extended},
    {"duplicate-guard-trusts-dead-holder", "killed_listener_perch_is_taken_over",
     "a poll must take over the perch of a listener that was killed outright; got stderr='"
     "DUPLICATE: perch killed-listener is already polled by process ",
     Set::extended},
    // Ending a relaying root ends its copy; a bubbling copy is relayed on.
    {"relay-root-abandons-copy", "ending_relaying_chain_root_ends_its_copy",
     "once a relaying chain root has been ended, a new poll of its perch must not be refused "
     "within 5 s; got stderr='DUPLICATE: ",
     Set::extended},
    {"relay-ends-on-bubble", "chain_root_relays_on_when_its_copy_bubbles",
     "the chain root must relay on to the copy its copy bubbled up: 'HANDOFF:relay-bubble "
     "target=",
     Set::extended},
    // A handoff child, too, looks for a newer copy while it listens.
    {"relay-drops-copy-errors", "chain_root_relays_on_when_its_copy_bubbles",
     "the copy must bubble the still newer copy up to its chain root with "
     "'HANDOFF_BUBBLE:relay-bubble'; got stderr='",
     Set::extended},
    {"handoff-child-ignores-late-handoff", "chain_root_relays_on_when_its_copy_bubbles",
     "the copy must bubble the still newer copy up to its chain root with "
     "'HANDOFF_BUBBLE:relay-bubble'; got stderr='",
     Set::extended},
    // The chain root with the suite's stand-in as its copy: one that keeps
    // handing back, one with an exit code of its own, one slow to start,
    // one slow to stop.
    {"relay-reruns-copy-that-hands-back",
     "chain_root_stops_relaying_a_copy_that_keeps_handing_back",
     "a chain root whose copy hands the perch back (exit 42) while the manifest still names it "
     "must not run that copy again and again: it ran it ",
     Set::extended},
    {"relay-takes-killed-copy-for-0", "chain_root_ends_with_the_exit_code_of_its_copy",
     "assertion `left == right` failed: a chain root whose copy is killed (SIGKILL) must end with "
     "128 + 9, as a shell reports the copy's end; stderr='",
     Set::extended},
    {"relay-exits-0-whatever-copy-returned", "chain_root_ends_with_the_exit_code_of_its_copy",
     "assertion `left == right` failed: the chain root must end with the exit code of its copy "
     "(7); stderr='",
     Set::extended},
    {"relay-gives-perch-back-before-copy", "chain_root_holds_its_perch_while_its_copy_starts",
     "while the copy a chain root relays to has started but not registered, the perch must stay "
     "taken: a new poll must be refused with DUPLICATE:; got stderr='",
     Set::extended},
    {"relay-root-leaves-stopped-copy-unwaited",
     "ended_chain_root_waits_for_its_copy_and_does_not_exit_0",
     "a chain root that is ended while it relays must wait for its copy to end (the copy takes a "
     "second after the request to stop) before it ends itself; ",
     Set::extended},
    {"relay-exits-0-when-stopped", "ended_chain_root_waits_for_its_copy_and_does_not_exit_0",
     "assertion `left != right` failed: a chain root that was ended while it relays must not "
     "exit 0; ",
     Set::extended},
    {"relay-exits-0-whatever-copy-returned",
     "ended_chain_root_waits_for_its_copy_and_does_not_exit_0",
     "assertion `left != right` failed: a chain root that was ended while it relays must not "
     "exit 0; ",
     Set::extended},
    // A relaying root that is ended: its bound for a copy that does not end,
    // each of the three requests to stop (POSIX). What the copy receives.
    {"relay-waits-for-stopped-copy-without-bound",
     "chain_root_ends_a_copy_that_does_not_end_when_asked",
     "a chain root that is ended while it relays must end a copy that does not end when asked "
     "within 5 s of the first request, a second one 3 s later notwithstanding, and then end "
     "itself; it was still running 8 s after the first SIGTERM; ",
     Set::extended},
    {"relay-passes-on-sigterm-only", "relaying_chain_root_passes_each_request_to_stop_on",
     "a chain root that is ended by SIGINT while it relays must pass it on and wait for its copy "
     "to end before it ends itself; ",
     Set::extended},
    {"relay-copy-without-root-options", "chain_root_hands_its_copy_its_arguments_and_environment",
     "the copy a chain root relays to must receive the chain root's own arguments, every option "
     "of poll among them, and no others ('arg poll\n",
     Set::extended},
    {"relay-copy-without-handoff-child-switch",
     "chain_root_hands_its_copy_its_arguments_and_environment",
     "the copy a chain root relays to must receive VESK_HANDOFF_CHILD=1 ('env "
     "VESK_HANDOFF_CHILD=1'); it got:\n",
     Set::extended},
    {"relay-copy-in-fresh-environment", "chain_root_hands_its_copy_its_arguments_and_environment",
     "the copy a chain root relays to must receive the chain root's KIV_HOME ('env KIV_HOME=",
     Set::extended},
    // When a listener ends: --once at the first message, with an interval
    // too; without it, each message starts the interval again.
    {"once-waits-out-the-interval", "poll_ends_as_once_and_its_interval_say",
     "a poll with --once --pulse-interval 600 must end at its first new message; it was still "
     "running 3 s after the last message of the poll without --once; ",
     Set::extended},
    // A lone listener's stdout, its ends on a request to stop.
    {"message-event-twice", "each_listener_mode_reports_each_message_once_and_ends_as_it_must",
     "a poll without --once meets messages in three batches: each new message must be reported "
     "once; m0-4.msg was reported 2 times",
     Set::extended},
    {"message-events-held-until-the-end",
     "each_listener_mode_reports_each_message_once_and_ends_as_it_must",
     "a poll without --once meets messages in three batches: the first message's event must be "
     "on stdout within 2000 ms of the message, while the poll listens",
     Set::extended},
    {"stop-notice-on-stdout", "each_listener_mode_reports_each_message_once_and_ends_as_it_must",
     "a poll without --once meets SIGINT: its stdout must hold nothing but <EVENT lines and "
     "PULSE_TRIGGER; it held 'poll events: stopped by SIGINT'",
     Set::extended},
    {"stopped-poll-exits-0", "each_listener_mode_reports_each_message_once_and_ends_as_it_must",
     "a poll without --once meets SIGINT: a poll ended by a request to stop did not pulse: it "
     "must not exit 0 or write PULSE_TRIGGER; got exit code 0",
     Set::extended},
    {"message-does-not-restart-the-interval", "poll_ends_as_once_and_its_interval_say",
     "without --once, each new message must start the pulse interval again: a poll with "
     "--pulse-interval 2 that got messages 1 s and 2 s after it registered must still listen "
     "2.8 s after; it had ended; ",
     Set::extended},
    // A record names its listener by pid and start time.
    {"duplicate-guard-trusts-reused-pid",
     "record_naming_a_reused_pid_does_not_refuse_the_next_poll",
     "a record names its listener by pid and start time: a poll must take over the perch of a "
     "killed listener whose pid now names a process that started later; got stderr='DUPLICATE: ",
     Set::extended},
    // Requests to stop and unreaped listeners (POSIX).
    {"poll-stops-on-sigint-only", "listening_poll_ends_on_each_request_to_stop",
     "a listening poll must end within 5 s of SIGTERM; it was still running; ", Set::extended},
    {"duplicate-guard-counts-unreaped-holder", "unreaped_listener_does_not_refuse_the_next_poll",
     "a listener that has ended but is not yet reaped by its parent (a zombie) must not refuse "
     "the next poll; got stderr='DUPLICATE: perch unreaped-listener is already polled by process ",
     Set::extended},
    // Records read while they are written; the claim race, round after round.
    {"claim-rewrites-record-in-place", "perch_record_is_never_seen_half_written",
     "every read of perch whole-records's record while listeners claim and relay must find no "
     "file or a whole JSON object naming a pid; read ",
     Set::extended},
    {"claim-without-lock", "polls_started_together_admit_one_listener_round_after_round",
     " polls of one perch started at once, exactly one must not be refused with DUPLICATE:; ",
     Set::extended},
    {"claim-checks-then-registers-unlocked",
     "polls_started_together_admit_one_listener_round_after_round",
     "in round 1 of 6, of 8 polls of one perch started at once, exactly one must not be refused "
     "with DUPLICATE:; 8 were not:",
     Set::extended},
    {"claim-lock-file-deleted-after-use", "polls_started_as_the_listener_ends_admit_one_at_most",
     " polls of one perch started at once as its listener was asked to end, at most one must not "
     "be refused with DUPLICATE:; ",
     Set::extended},
    // Every live command in every state of locks and listeners: a stop under
    // both locks or not at all, --all past an agent it could not stop, a
    // start that removes nothing when it fails, a relocation that holds the
    // legacy perch's lock and merges its inbox; whoami of exactly its session.
    {"live-stop-all-gives-up-after-a-failure",
     "every_live_command_meets_every_lock_and_listener_state",
     "\n  live stop --all with three agents, the middle one's psyche perch's lock held: agent "
     "other-agent must be stopped (`list` no longer names it), and is still named",
     Set::extended},
    {"live-stop-writes-back-what-it-read-first",
     "every_live_command_meets_every_lock_and_listener_state",
     "\n  live stop ID with a poll claiming the agent's perch while the command waits: the "
     "listener that claimed the perch while the command waited for its lock must keep its "
     "registration",
     Set::extended},
    {"live-stop-leaves-listened-agent-live",
     "every_live_command_meets_every_lock_and_listener_state",
     "\n  live stop ID with a poll listening on the agent's perch: agent agent must be stopped "
     "(`list` no longer names it), and is still named",
     Set::extended},
    {"failed-live-start-removes-psyche-perch",
     "every_live_command_meets_every_lock_and_listener_state",
     "\n  live start with the psyche perch's lock held: a live start must remove nothing that was "
     "there before it ran; ",
     Set::extended},
    {"relocation-removes-legacy-lock-file",
     "every_live_command_meets_every_lock_and_listener_state",
     "\n  relocation by live start with the legacy flat perch's lock held: nothing of the legacy "
     "flat psyche perch may move while another process holds its lock ",
     Set::extended},
    {"relocation-keeps-legacy-inbox-beside",
     "every_live_command_meets_every_lock_and_listener_state",
     "' must be a file of the nested psyche perch's inbox/ after the merge, and is elsewhere",
     Set::extended},
    {"session-ids-read-cut-short", "whoami_names_the_perches_of_exactly_its_session",
     "\n  sessions that begin with its own (VESK_SESSION_ID=s1): names heron of session s10",
     Set::extended},
    // A skew fault that one build alone shows too: the switch's name is
    // what the stand-in is checked for.
    {"handoff-child-switch-renamed", "chain_root_hands_its_copy_its_arguments_and_environment",
     "the copy a chain root relays to must receive VESK_HANDOFF_CHILD=1 ('env "
     "VESK_HANDOFF_CHILD=1'); it got:\n",
     Set::extended},
};

// The skew faults: newer builds (tool/skew/NAME/vesk, the fault built in)
// that changed one thing between versions and agree with themselves, as a
// real release would. Each is caught by a pair run in the direction where
// it breaks, and the same scenario passes with it alone.
enum class Direction {
  upgrade,   // the reference tool runs, the skew build is the newer copy
  rollback,  // the skew build runs, the reference tool is the copy
};

struct SkewRow {
  const char* fault;
  Direction direction;
  const char* scenario;
  const char* message;
};

constexpr char kTakeoverMissed[] =
    "the copy the chain root relays to must take perch upgrade-relay over (info.json naming a "
    "pid other than ";
constexpr char kTwoListeners[] =
    " build's first), exactly one must not be refused with DUPLICATE: (both builds must lock the "
    "same file); 2 were not:";

const SkewRow kSkewRows[] = {
    // Polls of either build get in while the other build's poll claims.
    {"perch-lock-moved", Direction::upgrade,
     "older_and_newer_polls_started_together_admit_one_listener", kTwoListeners},
    {"perch-lock-moved", Direction::rollback,
     "older_and_newer_polls_started_together_admit_one_listener", kTwoListeners},
    // An older copy does not know the new name, or the new spelling: it
    // refuses the perch as a duplicate, or the command line.
    {"handoff-child-switch-renamed", Direction::rollback, "older_root_relays_to_newer_copy",
     kTakeoverMissed},
    {"setup-option-renamed", Direction::rollback, "older_root_relays_to_newer_copy",
     kTakeoverMissed},
};

std::string skew_build(const char* fault) {
  return std::string(SKEW_BUILDS_DIR) + "/" + fault + "/vesk";
}

// A fault that no scenario check sees, and that the suite must clean up
// after: the scenario passes, and nothing the tool started is left.
struct LeftoverRow {
  const char* fault;
  const char* scenario;
};

const LeftoverRow kLeftoverRows[] = {
    // A daemon that left the tool's process group and session.
    {"live-start-leaves-daemon", "nested_psyche_layout"},
};

using whole_suite::expect_nothing_left_behind;

whole_suite::SuiteRun run_suite(std::vector<std::string> args, const std::string& fault,
                                Set set = Set::twenty) {
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  // The reference tool has no faults; its copy with the fault table does.
  args.push_back("--tool=" FAULT_TABLE_TOOL_EXE);
  args.push_back("--pass-env=VESK_REFERENCE_FAULT");  // tool runs leave it out otherwise
  whole_suite::run_suite(
      run, {std::move(args), {{"VESK_REFERENCE_FAULT", fault}}, {}, set_executable(set)});
  return run;
}

class FaultMatrix : public testing::TestWithParam<FaultRow> {};

TEST_P(FaultMatrix, TheScenarioFailsWithItsMessage) {
  const FaultRow& row = GetParam();
  const whole_suite::SuiteRun run =
      run_suite({std::string("--gtest_filter=") + row.scenario}, row.fault, row.set);
  const std::string output = run.result.out + run.result.err;
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_NE(run.result.exit_code, 0) << output;
  EXPECT_NE(output.find(std::string("[  FAILED  ] ") + set_name(row.set) + "." + row.scenario),
            std::string::npos)
      << output;
  EXPECT_NE(output.find(row.message), std::string::npos)
      << "expected the failure message\n  " << row.message << "\nin\n"
      << output;
  expect_nothing_left_behind(run);
}

template <class Row>
std::string row_name(const testing::TestParamInfo<Row>& info) {
  std::string name = std::string(info.param.fault) + "_" + info.param.scenario;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, testing::ValuesIn(kFaultRows), row_name<FaultRow>);

whole_suite::SuiteRun run_extended(std::vector<std::string> args) {
  whole_suite::SuiteRun run = whole_suite::prepare_run();
  whole_suite::run_suite(run, {std::move(args), {}, {}, EXTENDED_EXE});
  return run;
}

class SkewFaults : public testing::TestWithParam<SkewRow> {};

TEST_P(SkewFaults, ThePairFailsTheScenarioWithItsMessage) {
  const SkewRow& row = GetParam();
  const std::string skew = skew_build(row.fault);
  const std::string running = row.direction == Direction::upgrade ? REFERENCE_TOOL_EXE : skew;
  const std::string newer = row.direction == Direction::upgrade ? skew : REFERENCE_TOOL_EXE;
  const whole_suite::SuiteRun run = run_extended(
      {std::string("--gtest_filter=") + row.scenario, "--tool=" + running, "--copy=" + newer});
  const std::string output = run.result.out + run.result.err;
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_NE(run.result.exit_code, 0) << output;
  EXPECT_NE(output.find(std::string("[  FAILED  ] handoff_extended.") + row.scenario),
            std::string::npos)
      << output;
  EXPECT_NE(output.find(row.message), std::string::npos)
      << "expected the failure message\n  " << row.message << "\nin\n"
      << output;
  expect_nothing_left_behind(run);
}

TEST_P(SkewFaults, TheBuildAlonePassesTheScenario) {
  const SkewRow& row = GetParam();
  const whole_suite::SuiteRun run = run_extended(
      {std::string("--gtest_filter=") + row.scenario, "--tool=" + skew_build(row.fault)});
  const std::string output = run.result.out + run.result.err;
  EXPECT_EQ(run.result.exit_code, 0) << output;
  EXPECT_NE(output.find(std::string("[       OK ] handoff_extended.") + row.scenario),
            std::string::npos)
      << output;
  expect_nothing_left_behind(run);
}

std::string skew_row_name(const testing::TestParamInfo<SkewRow>& info) {
  std::string name = std::string(info.param.fault) +
                     (info.param.direction == Direction::upgrade ? "_upgrade" : "_rollback");
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, SkewFaults, testing::ValuesIn(kSkewRows), skew_row_name);

class LeftoverFaults : public testing::TestWithParam<LeftoverRow> {};

TEST_P(LeftoverFaults, TheScenarioPassesAndItsProcessesEndWithIt) {
  const LeftoverRow& row = GetParam();
  const whole_suite::SuiteRun run =
      run_suite({std::string("--gtest_filter=") + row.scenario}, row.fault);
  const std::string output = run.result.out + run.result.err;
  EXPECT_EQ(run.result.exit_code, 0) << output;
  EXPECT_NE(output.find(std::string("[       OK ] handoff_integration.") + row.scenario),
            std::string::npos)
      << output;
  expect_nothing_left_behind(run);
}

INSTANTIATE_TEST_SUITE_P(Rows, LeftoverFaults, testing::ValuesIn(kLeftoverRows),
                         row_name<LeftoverRow>);

TEST(FaultFreeSuite, EveryScenarioPassesButTheIgnoredOne) {
  const std::size_t listed = whole_suite::listed_scenarios();
  const whole_suite::SuiteRun run = run_suite({}, "");
  const std::string output = run.result.out + run.result.err;
  EXPECT_EQ(run.result.exit_code, 0) << output;
  EXPECT_NE(output.find(whole_suite::passed_line(listed - whole_suite::kIgnoredScenarios)),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("[  SKIPPED ] 1 test,"), std::string::npos) << output;
  expect_nothing_left_behind(run);
}

TEST(FaultFreeSuite, EveryExtendedScenarioPasses) {
  const std::size_t listed = whole_suite::listed_scenarios(EXTENDED_EXE);
  const whole_suite::SuiteRun run = run_suite({}, "", Set::extended);
  const std::string output = run.result.out + run.result.err;
  EXPECT_EQ(run.result.exit_code, 0) << output;
  EXPECT_NE(output.find(whole_suite::passed_line(listed)), std::string::npos) << output;
  expect_nothing_left_behind(run);
}

TEST(FailureReport, ShowsTheCommandAndTheSandboxAndCanKeepIt) {
  const whole_suite::SuiteRun run = run_suite(
      {"--gtest_filter=handoff_none_when_manifest_missing_passes_through", "--keep-failed-dirs"},
      "list-without-hint");
  const std::string output = run.result.out + run.result.err;
  EXPECT_NE(output.find("tool command: "), std::string::npos) << output;
  EXPECT_NE(output.find(" list"), std::string::npos) << output;
  EXPECT_NE(output.find("sandbox: " + run.tmpdir.path().string()), std::string::npos) << output;
  const std::string kept = "kept for handoff_none_when_manifest_missing_passes_through: ";
  const std::size_t at = output.find(kept);
  ASSERT_NE(at, std::string::npos) << output;
  const fs::path dir = output.substr(at + kept.size(), output.find('\n', at) - at - kept.size());
  EXPECT_TRUE(fs::exists(dir / ".claude" / "settings.json")) << dir;
}

// Whatever a check's message names, the report shows the whole outcome: a
// marker on the wrong stream is in plain sight.
TEST(FailureReport, ShowsTheExitCodeAndBothStreams) {
  const whole_suite::SuiteRun run = run_suite(
      {"--gtest_filter=under_wrapper_env_without_handoff_polls_normally"}, "pulse-on-stderr");
  const std::string output = run.result.out + run.result.err;
  EXPECT_NE(output.find("stdout must contain PULSE_TRIGGER; got: "), std::string::npos) << output;
  EXPECT_NE(output.find("outcome: exit code 0"), std::string::npos) << output;
  EXPECT_NE(output.find("stdout: \"\""), std::string::npos) << output;
  EXPECT_NE(output.find("stderr: \"PULSE_TRIGGER\\n\""), std::string::npos) << output;
}

// A background run's report names it: its command and, once it has ended,
// how it ended and both streams.
TEST(FailureReport, NamesEachBackgroundRunWithItsOutcome) {
  const whole_suite::SuiteRun run =
      run_suite({"--gtest_filter=chain_root_relays_to_copy_installed_while_listening"},
                "relay-drops-copy-output", Set::extended);
  const std::string output = run.result.out + run.result.err;
  EXPECT_NE(output.find("chain root command: "), std::string::npos) << output;
  EXPECT_NE(output.find(" poll relay-late-copy listen --once --pulse-interval 3"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("chain root outcome: exit code 0"), std::string::npos) << output;
  EXPECT_NE(output.find("chain root stdout: \"\""), std::string::npos) << output;
  EXPECT_NE(output.find("chain root stderr: \"HANDOFF:relay-late-copy target="), std::string::npos)
      << output;
}

}  // namespace
