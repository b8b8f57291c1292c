#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The viewer on a screen scaled 200% (QT_SCALE_FACTOR=2), in a real X server:
# at 100% one page pixel is one screen pixel (End shows the bottom of the
# page pixel for pixel), and fit to window shows the whole page with the
# page's proportions.
# Usage: hidpi_e2e.sh PELMORA SCREEN_CHECK PELMORA_RENDER REPORT
set -uo pipefail
pelmora=$1 check=$2 render=$3 report=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
"$render" -q -o "$work/page.png" "$report" >/dev/null 2>&1 || { echo "SKIP: the page cannot be rendered"; exit 77; }
xvfb_start || exit 1
name=$(basename "$report")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if start_viewer 0 QT_SCALE_FACTOR=2; then
  xdotool key --clearmodifiers End
  if out=$(screen_until "$work/bottom.png" "$check" bottom "$work/page.png"); then
    echo "ok: at 100% on a 200% screen the page shows pixel for pixel"
  else
    fail "at 100% on a 200% screen the bottom of the page is not shown pixel for pixel: $out"
    cp "$work/bottom.png" "${TMPDIR:-/tmp}/pelmora-hidpi-e2e-bottom.png"
  fi
  viewer_stop
else
  fail "the viewer did not open $report"
fi

if start_viewer 1 QT_SCALE_FACTOR=2; then
  if out=$(screen_until "$work/fit.png" "$check" fit); then
    echo "ok: fit to window on a 200% screen: $out"
  else
    fail "fit to window on a 200% screen: $out"
    cp "$work/fit.png" "${TMPDIR:-/tmp}/pelmora-hidpi-e2e-fit.png"
  fi
  viewer_stop
else
  fail "the viewer did not open $report"
fi
[ "$failures" -eq 0 ]
