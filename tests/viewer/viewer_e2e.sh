#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The real viewer in a real X server: a report opens fitted to the window
# with "zoom" 1 and at 100% with "zoom" 0, Copy puts the page on the X
# clipboard as a 2400 x 3150 image, and a file that is no report ends the
# program with its message and no document window.
# Usage: viewer_e2e.sh PELMORA SCREEN_CHECK REPORT [PELMORA_RENDER]
# Exits 77 (skipped) while the report cannot be rendered at all.
set -uo pipefail
pelmora=$1 check=$2 report=$3 render=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT

[ -f "$report" ] || { echo "SKIP: no sample report $report"; exit 77; }
if [ -z "$render" ] || [ ! -x "$render" ] || ! "$render" -q -o "$work/p.png" "$report" >/dev/null 2>&1; then
  echo "SKIP: the page cannot be rendered yet"
  exit 77
fi
xvfb_start || exit 1
name=$(basename "$report")
failures=0

for zoom in 1 0; do
  home=$(make_home "$zoom")
  HOME=$home XDG_RUNTIME_DIR=$work "$pelmora" "$report" >"$work/log" 2>&1 &
  VIEWER_PID=$!
  if ! win=$(wait_window "^Pelmora - $name"); then
    if kill -0 "$VIEWER_PID" 2>/dev/null; then
      echo "FAIL: zoom $zoom: no window for $report within $E2E_WAIT s"
    else
      wait "$VIEWER_PID"
      echo "FAIL: zoom $zoom: the viewer ended with status $? before it showed $report"
    fi
    sed 's/^/    /' "$work/log"
    viewer_stop
    rm -rf "$home"
    failures=$((failures + 1))
    continue
  fi
  mode=$([ "$zoom" = 1 ] && echo fit || echo full)
  if screen_until "$work/shot$zoom.png" "$check" "$mode" >/dev/null; then
    echo "ok: zoom $zoom shows the page ($mode)"
  else
    echo "FAIL: zoom $zoom does not show the page $mode"
    cp "$work/shot$zoom.png" "${TMPDIR:-/tmp}/pelmora-e2e-zoom$zoom.png"
    failures=$((failures + 1))
  fi
  if [ "$zoom" = 1 ]; then
    # Copy once the window has the keyboard focus; the page goes to the
    # clipboard as PNG, which a busy machine may take a while to encode.
    timeout "$E2E_WAIT" xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key --clearmodifiers ctrl+c
    size=""
    end=$((SECONDS + E2E_WAIT))
    while [ "$SECONDS" -lt "$end" ]; do
      size=$(timeout "$E2E_WAIT" xclip -selection clipboard -t image/png -o 2>/dev/null | identify -format '%w %h' - 2>/dev/null)
      [ -n "$size" ] && break
      sleep 0.2
    done
    if [ "$size" = "2400 3150" ]; then
      echo "ok: Copy gives a 2400 x 3150 image"
    else
      echo "FAIL: Copy gave '$size'"
      failures=$((failures + 1))
    fi
  fi
  viewer_stop
  rm -rf "$home"
done

# A file that is not a report: the load error, no document window, status 1.
home=$(make_home 0)
printf 'not a report' >"$work/not-a-report.kxr"
HOME=$home XDG_RUNTIME_DIR=$work "$pelmora" "$work/not-a-report.kxr" >"$work/log" 2>&1 &
VIEWER_PID=$!
if wait_window "^Pelmora$" >/dev/null && ! xdotool search --name "^Pelmora - " >/dev/null 2>&1; then
  # The message comes up over the main window, maybe a moment after it:
  # Return until it is closed and the program has ended.
  end=$((SECONDS + E2E_WAIT))
  while kill -0 "$VIEWER_PID" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
    xdotool key Return
    sleep 0.5
  done
  if ! wait_viewer_exit; then
    echo "FAIL: the load error message did not close on Return"
    failures=$((failures + 1))
  elif [ "$VIEWER_STATUS" -eq 1 ]; then
    echo "ok: a file that is not a report ends the program with status 1"
  else
    echo "FAIL: status $VIEWER_STATUS after a refused report, not 1"
    failures=$((failures + 1))
  fi
else
  echo "FAIL: no load error message for a file that is not a report"
  failures=$((failures + 1))
fi
viewer_stop
rm -rf "$home"

[ "$failures" -eq 0 ]
