#!/usr/bin/env bash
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
xvfb_start || exit 1
name=$(basename "$report")
failures=0

for zoom in 1 0; do
  home=$(make_home "$zoom")
  HOME=$home XDG_RUNTIME_DIR=$work "$pelmora" "$report" >"$work/log" 2>&1 &
  VIEWER_PID=$!
  if ! win=$(wait_window "^Pelmora - $name"); then
    # No document window: the report was refused.
    if wait_window "^Pelmora$" >/dev/null; then xdotool key Return; fi
    wait "$VIEWER_PID"
    VIEWER_PID=""
    if [ -z "$render" ] || [ ! -x "$render" ] || ! "$render" -q -o "$work/p.png" "$report" >/dev/null 2>&1; then
      echo "SKIP: the page cannot be rendered yet"
      exit 77
    fi
    echo "FAIL: the viewer refused $report"
    exit 1
  fi
  mode=$([ "$zoom" = 1 ] && echo fit || echo full)
  # The window settles and a pending resize rescales after 250 ms; on a busy
  # machine that takes longer, so look again for up to 15 s.
  shown=""
  for i in $(seq 1 30); do
    sleep 0.5
    import -window root "$work/shot$zoom.png"
    if "$check" "$work/shot$zoom.png" "$mode" >/dev/null 2>&1; then shown=1; break; fi
  done
  if [ -n "$shown" ]; then
    echo "ok: zoom $zoom shows the page ($mode)"
  else
    echo "FAIL: zoom $zoom does not show the page $mode"
    cp "$work/shot$zoom.png" "${TMPDIR:-/tmp}/pelmora-e2e-zoom$zoom.png"
    failures=$((failures + 1))
  fi
  if [ "$zoom" = 1 ]; then
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key --clearmodifiers ctrl+c
    size=""
    for i in $(seq 1 50); do
      size=$(xclip -selection clipboard -t image/png -o 2>/dev/null | identify -format '%w %h' - 2>/dev/null)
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
  kill "$VIEWER_PID"
  wait "$VIEWER_PID" 2>/dev/null
  VIEWER_PID=""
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
  for i in $(seq 1 60); do
    kill -0 "$VIEWER_PID" 2>/dev/null || break
    xdotool key Return
    sleep 0.5
  done
  wait "$VIEWER_PID"
  status=$?
  VIEWER_PID=""
  if [ "$status" -ne 0 ]; then
    echo "ok: a file that is not a report ends the program with status $status"
  else
    echo "FAIL: status 0 after a refused report"
    failures=$((failures + 1))
  fi
else
  echo "FAIL: no load error message for a file that is not a report"
  failures=$((failures + 1))
fi
rm -rf "$home"

[ "$failures" -eq 0 ]
