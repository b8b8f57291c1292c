#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Takes a screenshot of the viewer showing a report, in a private X server.
# Usage: scripts/screenshot.sh REPORT OUT.png [ZOOM]
#   ZOOM is the "zoom" setting: 0 100%, 1 fit to window (default), 2 fit to
#   width, 3 fit to height. Uses build/bin/pelmora and a temporary HOME, so
#   the user's own settings stay untouched.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 REPORT OUT.png [ZOOM]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
report=$(realpath "$1") out=$2 zoom=${3:-1}
pelmora=${PELMORA:-$root/build/bin/pelmora}
[ -x "$pelmora" ] || { echo "$0: build the viewer first ($pelmora)" >&2; exit 1; }
. "$root/tests/viewer/xvfb.sh"
home=$(make_home "$zoom")
trap 'xvfb_stop; rm -rf "$home"' EXIT
xvfb_start
HOME=$home XDG_RUNTIME_DIR=$home "$pelmora" "$report" >/dev/null 2>&1 &
VIEWER_PID=$!
if ! wait_window "^Pelmora" >/dev/null; then
  echo "$0: the viewer showed no window" >&2
  exit 1
fi
sleep 1.5  # the window settles; a pending resize rescales after 250 ms
import -window root "$out"
if ! xdotool search --name "^Pelmora - " >/dev/null 2>&1; then
  echo "$0: the viewer did not open $report (see $out)" >&2
  exit 1
fi
echo "$0: wrote $out"
