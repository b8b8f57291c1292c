#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Reports opened while the viewer runs go to that viewer, as a file manager
# opens several files through the desktop entry's %F: the second start hands
# them over and ends at once with status 0, and the running viewer shows them.
# Usage: hand_over_e2e.sh PELMORA SAMPLES_FOLDER
set -uo pipefail
pelmora=$1 samples=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
xvfb_start || exit 1
home=$(make_home 1)
runtime=$work/run
mkdir -m 700 "$runtime"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

HOME=$home XDG_RUNTIME_DIR=$runtime "$pelmora" "$samples/arterial.kxr" >"$work/log" 2>&1 &
VIEWER_PID=$!
wait_window "^Pelmora - arterial.kxr" >/dev/null || { sed 's/^/    /' "$work/log"; echo "FAIL: no first viewer"; exit 1; }

start=$SECONDS
HOME=$home XDG_RUNTIME_DIR=$runtime timeout 30 "$pelmora" "$samples/venous.kxr" "$samples/upper.kxr" \
  >"$work/log2" 2>&1
status=$?
[ "$status" = 0 ] || fail "the second start ended with status $status: $(cat "$work/log2")"
[ $((SECONDS - start)) -lt 10 ] || fail "the second start took $((SECONDS - start)) s instead of handing over at once"
if wait_window "^Pelmora - upper.kxr" >/dev/null; then
  echo "ok: the second start's reports open in the running viewer"
else
  fail "the running viewer does not show the reports handed over"
fi
kill -0 "$VIEWER_PID" 2>/dev/null || fail "the first viewer ended"
rm -rf "$home"
[ "$failures" = 0 ]
