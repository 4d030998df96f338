#!/bin/sh
# interruption_under_wine.sh WINE_RUN PREFIX SUITE_EXE
#
# Interrupts the Windows build of the suite under Wine in the middle of a
# scenario, the way a terminal's Ctrl-C reaches it there: Wine hands a
# SIGINT to the process's console handler as CTRL_C_EVENT. The suite must end
# its tools, remove the scenario's temporary directories, say that Ctrl-C
# interrupted it, and exit with 130. Other tests must not run at the same
# time: tools and directories are told apart by name only.
set -u
wine_run=$1
prefix=$2
suite=$3
scenario=handoff_child_env_bypasses_duplicate_guard
perch=dup-bypass-test
temp="$prefix/drive_c/users/$(id -un)/Temp"

fail() {
  echo "FAIL: $*"
  cat "$out"
  exit 1
}
suite_dirs() { find "$temp" -mindepth 1 -maxdepth 1 -name 'vesk-suite-*' -printf '%f\n' 2>/dev/null | sort; }
tools() { pgrep -f "poll $perch" || true; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
before=$(suite_dirs)
[ -z "$(tools)" ] || fail "a tool of the scenario is running already"

"$wine_run" "$prefix" "$suite" "--gtest_filter=$scenario" >"$out" 2>&1 &
suite_pid=$!
waited=0
while [ -z "$(tools)" ]; do
  [ "$waited" -lt 600 ] || fail "the scenario never ran its poll"
  sleep 0.05
  waited=$((waited + 1))
done
kill -INT "$suite_pid"
wait "$suite_pid"
status=$?

[ "$status" -eq 130 ] || fail "exit status $status, expected 130"
grep -q "interrupted by Ctrl-C" "$out" || fail "the interruption was not reported"
# A process that Windows has ended may take Wine a moment to take down.
waited=0
while [ -n "$(tools)" ] && [ "$waited" -lt 40 ]; do
  sleep 0.05
  waited=$((waited + 1))
done
[ -z "$(tools)" ] || fail "tools still running: $(tools)"
[ "$(suite_dirs)" = "$before" ] || fail "temporary directories left: $(suite_dirs)"
echo "interrupted suite exited with 130 and left nothing"
