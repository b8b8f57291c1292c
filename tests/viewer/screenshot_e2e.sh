#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scripts/screenshot.sh ends with its own status and leaves no process of
# its own behind (its X server and viewer), both when it takes the picture
# and when the viewer cannot open the report.
# Usage: screenshot_e2e.sh PELMORA REPORT
set -uo pipefail
pelmora=$1 report=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null ||
  { echo "SKIP: Xvfb, xdotool or import missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'no report' >"$work/bad.kxr"
failures=0

# Processes whose environment holds the marker: everything the script started.
left_behind() {
  local p
  for p in /proc/[0-9]*; do
    if grep -qxzF "SCREENSHOT_TEST_MARK=$1" "$p/environ" 2>/dev/null; then
      echo "${p#/proc/} $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)"
    fi
  done
}

# report, expected status
for case in "$report 0" "$work/bad.kxr 1"; do
  set -- $case
  mark=$$-$RANDOM-$RANDOM
  SCREENSHOT_TEST_MARK=$mark PELMORA=$pelmora E2E_WAIT=60 \
    bash "$root/scripts/screenshot.sh" "$1" "$work/shot.png" >"$work/log" 2>&1
  status=$?
  if [ "$status" != "$2" ]; then
    echo "FAIL: $1: status $status, expected $2"; sed 's/^/    /' "$work/log"; failures=$((failures + 1))
  fi
  sleep 0.5  # a killed process may take a moment to go
  stray=$(left_behind "$mark")
  if [ -n "$stray" ]; then
    echo "FAIL: $1: left running:"; echo "$stray" | sed 's/^/    /'
    echo "$stray" | while read -r pid _; do kill "$pid" 2>/dev/null; done
    failures=$((failures + 1))
  else
    echo "ok: $1: status $status, nothing left running"
  fi
done
[ "$failures" = 0 ]
