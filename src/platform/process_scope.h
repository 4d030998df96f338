// Process scopes: what the tools of a scenario start lives at most until the
// scenario ends. A tool may leave a process running on purpose (a `live
// start` whose `live stop` comes later in the same scenario); when the scope
// ends, passed or failed, every process that its runs left is ended, so that
// nothing writes into a sandbox while it is being removed.
//
// - Windows: one job object per scope, closed (KILL_ON_JOB_CLOSE) at its end;
//   every run of the scope is assigned to it, inside a job of the run's own.
// - Linux: the process becomes a child subreaper, so that a descendant that
//   left its process group and lost its parent (setsid, a double fork) comes
//   back to it rather than to init; the scope's end ends every process so
//   adopted, and everything below it, and reaps them.
// - Other POSIX systems: the scope's end ends the process groups of its runs;
//   a process that left its group outlives the scope there.
//
// On POSIX every run starts in a session of its own, so that nothing it
// starts can move into this process's own process group (where the scope
// would take it for one of this process's own children, as a death test
// is) or into another run's: a process may join only groups of its own
// session.
//
// A run outside any scope is a scope of its own: what it leaves ends with it
// (on POSIX, what left the tool's process group only where the process is a
// subreaper already). A time limit that is hit ends the run's whole tree at
// once.
#pragma once

namespace platform {

// One scope at a time per process (the suite runs its scenarios one after
// another); opening a second one while one is open throws std::logic_error.
class ProcessScope {
 public:
  ProcessScope();
  ~ProcessScope();  // end_scope_processes(), then closes the scope
  ProcessScope(const ProcessScope&) = delete;
  ProcessScope& operator=(const ProcessScope&) = delete;
};

// Ends everything the runs of the open scope have left running, and waits
// until it is gone; runs may still start in the scope afterwards. Nothing
// without an open scope. On Windows a run of the scope still in progress on
// another thread is ended too (it is in the scope's job); on POSIX it is
// left to its runner, as is a background run (start_process), which ends
// its whole tree when its owner drops it unfinished.
void end_scope_processes();

// For a suite that was interrupted and is about to exit: ends every run in
// progress and everything that runs have left, scope or not. From then on a
// thread that starts or finishes a run waits for good.
void end_every_process();

}  // namespace platform
