#!/bin/sh
# refusals_under_wine.sh WINE_RUN PREFIX SUITE_EXE
#
# The Windows build of a scenario executable, and the check command beside
# it, refuse under Wine what would otherwise check nothing or fail every
# scenario alike: each row ends the run before its first scenario with
# status 2 and one line on stderr. The rows are those whose judgement is
# Windows's own (what a Windows tool file is), and the argument refusals
# once more on this platform.
set -u
wine_run=$1
prefix=$2
suite=$3
check=$(dirname "$suite")/vesk-handoff-check.exe
tool=$(dirname "$suite")/../tool/vesk.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# windows_path PATH: PATH as the Windows program sees it (/ is drive Z:).
windows_path() { printf 'Z:%s' "$1" | sed 's|/|\\|g'; }

# A Linux program, a text file, and a PE image for 32-bit x86 (machine
# 0x14c), each named vesk.exe in a folder of its own.
mkdir "$work/elf" "$work/text" "$work/x86"
cp /bin/true "$work/elf/vesk.exe"
printf 'vesk 1.12\r\n' >"$work/text/vesk.exe"
{
  printf 'MZ'
  head -c 58 /dev/zero
  printf '\100\000\000\000'
  printf 'PE\000\000\114\001'
  head -c 64 /dev/zero
} >"$work/x86/vesk.exe"

# run_expecting PROGRAM ROW LINE ARG...: PROGRAM with ARG... exits 2, its
# stderr is LINE, and no scenario started.
run_expecting() {
  program=$1 row=$2 line=$3
  shift 3
  "$wine_run" "$prefix" "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
  err=$(tr -d '\r' <"$work/err")
  if [ "$status" -ne 2 ] || [ "$err" != "$line" ] || grep -q '\[ RUN' "$work/out"; then
    echo "FAIL: $row: status $status, stderr: $err"
    echo "  wanted status 2 and: $line"
    failures=$((failures + 1))
  else
    echo "ok: $row"
  fi
}

# expect ROW PROBLEM ARG...: the scenario executable's refusal.
expect() {
  row=$1 problem=$2
  shift 2
  run_expecting "$suite" "$row" "handoff_integration: $problem; no scenario was run" "$@"
}
# expect_check ROW LINE ARG...: the check command's refusal.
expect_check() {
  row=$1 line=$2
  shift 2
  run_expecting "$check" "check command, $row" "vesk-handoff-check: $line" "$@"
}

elf=$(windows_path "$work/elf/vesk.exe")
text=$(windows_path "$work/text/vesk.exe")
x86=$(windows_path "$work/x86/vesk.exe")
expect "a Linux executable" "--tool $elf: a Linux or Unix executable (ELF), not a Windows one" \
  "--tool=$elf"
expect "a text file" "--tool $text: a text file, not a Windows executable" "--tool=$text"
expect "a 32-bit x86 executable" \
  "--tool $x86: a Windows executable for machine type 0x14c, not x86-64" "--tool=$x86"
expect "a Linux executable as the newer copy" \
  "--copy $elf: a Linux or Unix executable (ELF), not a Windows one" \
  "--tool=$(windows_path "$tool")" "--copy=$elf"
expect "a stray word" \
  "unexpected argument C:\\vesk.exe (to check a tool at a path, name it with --tool=C:\\vesk.exe)" \
  'C:\vesk.exe'
expect "a misspelt option" "unknown option --tol=x (--help lists the options)" --tol=x
expect "an empty selection" \
  "--gtest_filter=no_such_scenario selects no scenario (--allow-empty lets that pass)" \
  --gtest_filter=no_such_scenario
expect_check "a Linux executable" \
  "--tool $elf: a Linux or Unix executable (ELF), not a Windows one; no scenario was run" "$elf"
expect_check "a misspelt option" "unknown option --tol=x; see --help" --tol=x "$elf"
expect_check "a pair with a Linux executable" \
  "--to $elf: a Linux or Unix executable (ELF), not a Windows one; no scenario was run" \
  --set=twenty --from "$(windows_path "$tool")" --to "$elf"
expect_check "an empty selection" \
  "no scenario matches --gtest_filter=no_such_scenario; nothing was run (--allow-empty lets that pass)" \
  --gtest_filter=no_such_scenario "$(windows_path "$tool")"
[ "$failures" -eq 0 ]
