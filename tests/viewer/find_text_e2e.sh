#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Finding and copying the page's text in the real viewer in a real X server:
# Find in Report (Ctrl+Shift+F) on the arterial sample, a word pasted into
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

# The query arrives whole, pasted into the bar's field, so that no match of
# a part of it is taken for the current match of the whole.
printf 'mm/s' | xclip -selection clipboard
end=$((SECONDS + E2E_WAIT))
until [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "mm/s" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
xdotool key --clearmodifiers ctrl+shift+f ctrl+v
# The current match is painted orange over white: its left edge on the
# screen, or nothing when no such pixel shows.
current_left() {
  convert "$1" -fuzz 6% -fill black +opaque "rgb(255,176,105)" -trim -format "%X" info: 2>/dev/null | tr -d +
}
# Screenshots into $1 until the current match shows at a left edge other
# than $2; prints that edge. A loaded machine may take long to repaint.
await_current() {
  local left end=$((SECONDS + E2E_WAIT))
  while :; do
    if import -window root "$1" 2>/dev/null; then
      left=$(current_left "$1")
      if [ -n "$left" ] && [ "$left" != "${2:-}" ]; then echo "$left"; return 0; fi
    fi
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.3
  done
}
first=$(await_current "$work/first.png")
xdotool key F3
second=$(await_current "$work/find.png" "$first")
# The first "mm/s" is under the left trace of the first row, the second under the right one.
if [ -z "$first" ] || [ -z "$second" ] || [ "$second" -le "$first" ]; then
  echo "FAIL: F3 did not move the current match to the right (from '${first}' to '${second}')"
  cp "$work/find.png" "${TMPDIR:-/tmp}/pelmora-find-e2e.png" 2>/dev/null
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
