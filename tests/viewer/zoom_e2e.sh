#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Zoom and scrolling of the real viewer in a real X server:
#  - two windows on one report, one fitted to the window and one at 100%
#    (Window > New Window, Ctrl+0, Window > Tile), each show their own size;
#  - Ctrl++ from "Fit to window" enlarges the page;
#  - at 100%, after the report window shrinks, End brings the bottom of the
#    page into view, pixel for pixel.
# Usage: zoom_e2e.sh PELMORA SCREEN_CHECK PELMORA_RENDER REPORT
# Exits 77 (skipped) while the report cannot be rendered at all.
set -uo pipefail
pelmora=$1 check=$2 render=$3 report=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT

[ -f "$report" ] || { echo "SKIP: no sample report $report"; exit 77; }
# The colour page, as the viewer shows it with "Number of colors" 1.
"$render" -q -o "$work/page.png" "$report" >/dev/null 2>&1 || { echo "SKIP: the page cannot be rendered yet"; exit 77; }
xvfb_start || exit 1
name=$(basename "$report")
failures=0


stop_viewer() { viewer_stop; }

# Runs screen_check on fresh screenshots until it passes (see screen_until).
# Prints the last output; the screenshot stays in $work/NAME.png.
look() {
  local shot=$work/$1.png; shift
  screen_until "$shot" "$check" "$@" && return 0
  cp "$shot" "${TMPDIR:-/tmp}/pelmora-zoom-e2e-$(basename "$shot")"
  return 1
}

# Opens the menu with mnemonic $1 and chooses its entry with mnemonic $2,
# once the menu shows (a popup of the viewer's own).
menu() {
  local before end=$((SECONDS + E2E_WAIT))
  before=$(xdotool search --onlyvisible --class pelmora 2>/dev/null | wc -l)
  xdotool key --clearmodifiers "alt+$1"
  while [ "$SECONDS" -lt "$end" ]; do
    [ "$(xdotool search --onlyvisible --class pelmora 2>/dev/null | wc -l)" -gt "$before" ] && break
    sleep 0.1
  done
  xdotool key "$2"
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Two windows on one report, each in its own mode.
if start_viewer 1; then
  look fit1 fit >/dev/null || fail "the report did not open fitted"
  menu w n
  if wait_window "^Pelmora - $name:2" >/dev/null; then
    xdotool key --clearmodifiers ctrl+0
    sleep 0.3
    menu w t
    if out=$(look two two "$work/page.png"); then
      echo "ok: two windows on one report show 100% and fit to window"
      echo "$out" | sed 's/^/    /'
    else
      fail "two windows on one report: $out"
    fi
  else
    fail "Window > New Window opened no second window"
  fi
  stop_viewer
else
  fail "the viewer did not open $report"
fi

# Ctrl++ from Fit to window.
if start_viewer 1; then
  if before=$(look fit2 fit); then
    xdotool key --clearmodifiers ctrl+plus
    w1=$(sed -n 's/^page box \([0-9]*\)x.*/\1/p' <<<"$before")
    grown=""
    end=$((SECONDS + E2E_WAIT))
    while [ "$SECONDS" -lt "$end" ]; do
      sleep 0.5
      import -window root "$work/plus.png"
      w2=$("$check" "$work/plus.png" full | sed -n 's/^page box \([0-9]*\)x.*/\1/p')
      if [ -n "$w2" ] && [ "$w2" -gt "$w1" ]; then grown=1; break; fi
    done
    if [ -n "$grown" ]; then
      echo "ok: Ctrl++ from fit to window enlarges the page ($w1 to $w2 pixels wide)"
    else
      fail "Ctrl++ from fit to window: the page stayed $w1 wide (now ${w2:-none})"
      cp "$work/plus.png" "${TMPDIR:-/tmp}/pelmora-zoom-e2e-plus.png"
    fi
  else
    fail "the report did not open fitted: $before"
  fi
  stop_viewer
else
  fail "the viewer did not open $report"
fi

# At 100% the bottom of the page stays reachable after the window shrinks.
if start_viewer 0; then
  # Tile makes the report window fill the area; after the main window
  # shrinks, Tile again shrinks the report window with it.
  menu w t
  sleep 0.5
  xdotool key --clearmodifiers End
  if look end-large bottom "$work/page.png" >/dev/null; then
    timeout "$E2E_WAIT" xdotool windowsize --sync "$win" 640 480 2>/dev/null || xdotool windowsize "$win" 640 480
    sleep 0.5
    menu w t
    sleep 0.5
    xdotool key --clearmodifiers End
    if out=$(look end-small bottom "$work/page.png"); then
      echo "ok: at 100% End shows the bottom of the page after a shrink"
    else
      fail "at 100% after a shrink, End does not reach the bottom of the page: $out"
    fi
  else
    fail "at 100% End does not reach the bottom of the page"
  fi
  stop_viewer
else
  fail "the viewer did not open $report"
fi

[ "$failures" -eq 0 ]
