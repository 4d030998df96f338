// The extended scenarios: what a handoff does while a listener runs, which
// the twenty of handoff_integration never watch. Bodies as in scenarios.h:
// functions without arguments that end at their first failing check.
#pragma once

namespace scenarios {

// A chain root relays to a copy installed while it listens
// (relay_while_listening.cpp)
void chain_root_relays_to_copy_installed_while_listening();
void chain_root_relays_on_when_its_copy_bubbles();

// Messages across a relay (relay_messages.cpp)
void messages_survive_chain_root_relay();

// Claims on a perch (perch_claims.cpp)
void concurrent_polls_admit_one_listener();
void killed_listener_perch_is_taken_over();

// Ending a relay (relay_stop.cpp)
void ending_relaying_chain_root_ends_its_copy();

}  // namespace scenarios
