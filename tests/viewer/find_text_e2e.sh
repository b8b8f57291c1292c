#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Finding and copying the page's text in the real viewer in a real X server:
# Find in Report (Ctrl+Shift+F) on the arterial sample, a word typed into
# the find bar, F3 to the next match, a screenshot that shows the bar, then
# Escape and Copy Text (Ctrl+Shift+C): the clipboard, read by another X
# client, holds the page's text.
# Usage: find_text_e2e.sh PELMORA REPORT
set -uo pipefail
pelmora=$1 report=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
command -v xclip >/dev/null || { echo "SKIP: no xclip"; exit 77; }
xvfb_start || exit 1

name=$(basename "$report")
start_viewer 1 || exit 1
failures=0

xdotool key --clearmodifiers ctrl+shift+f
sleep 0.5
xdotool type --delay 20 "mm/s"
sleep 0.5
# The current match is painted orange over white: its left edge on the
# screen, or nothing when no such pixel shows.
current_left() {
  convert "$1" -fuzz 6% -fill black +opaque "rgb(255,176,105)" -trim -format "%X" info: 2>/dev/null | tr -d +
}
import -window root "$work/first.png"
xdotool key F3
sleep 0.5
import -window root "$work/find.png"
cp "$work/find.png" "${TMPDIR:-/tmp}/pelmora-find-e2e.png"
first=$(current_left "$work/first.png") second=$(current_left "$work/find.png")
# The first "mm/s" is under the left trace of the first row, the second under the right one.
if [ -z "$first" ] || [ -z "$second" ] || [ "$second" -le "$first" ]; then
  echo "FAIL: F3 did not move the current match to the right (from '${first}' to '${second}')"
  failures=$((failures + 1))
fi
xdotool key Escape
sleep 0.3
xdotool key --clearmodifiers ctrl+shift+c
end=$((SECONDS + E2E_WAIT))
text=""
while [ "$SECONDS" -lt "$end" ]; do
  text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) && [ -n "$text" ] && break
  sleep 0.2
done
for want in "HARTMANN, WALTER J" "superficial femoral artery occlusion" "R HIGH THIGH"; do
  if ! grep -qF "$want" <<<"$text"; then
    echo "FAIL: the copied text lacks '$want'"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || { echo "copied text:"; sed 's/^/    /' <<<"$text"; exit 1; }
echo "PASS: find bar, F3 and Copy Text"
