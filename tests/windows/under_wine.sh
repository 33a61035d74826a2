#!/usr/bin/env bash
# Runs a test program under Wine, as CMake's cross-compiling emulator does:
#   under_wine.sh WINE64 PROGRAM.exe ARGUMENTS...
# On a busy machine Wine itself sometimes fails an assertion of the dynamic
# loader as the process exits ("Inconsistency detected by ld.so: dl-fini.c"),
# after the tests have passed. A run that printed its own PASSED, no FAILED,
# and then that assertion is run once more, and says so here and in
# $VASK_WINE_RERUNS (a file, when set); nothing else is run again.
set -uo pipefail
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT

run() {
  # Both streams pass on as they come, and are kept to be looked at.
  { "$@" 2>&1 1>&3 3>&- | tee "$errors" >&2 3>&-; exit "${PIPESTATUS[0]}"; } 3>&1 | tee "$output"
  return "${PIPESTATUS[0]}"
}

crashedAfterPassing() {
  grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output" &&
    grep -q 'Inconsistency detected by ld.so: dl-fini.c' "$output" "$errors"
}

run "$@"
status=$?
if [ "$status" -ne 0 ] && crashedAfterPassing; then
  note="Wine failed ld.so's assertion at the exit of a run that had passed (status $status): running it once more"
  echo "== $note" >&2
  [ -n "${VASK_WINE_RERUNS:-}" ] && echo "$*: $note" >>"$VASK_WINE_RERUNS"
  run "$@"
  status=$?
fi
exit "$status"
