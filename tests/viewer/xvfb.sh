# SPDX-License-Identifier: Apache-2.0
# Shared by the viewer's end-to-end tests and scripts/screenshot.sh: a
# private X server and a viewer run in it. Source it; call xvfb_start first.
#
# Every wait here polls for its condition until an overall limit in seconds
# (E2E_WAIT, default 120): a loaded machine, or a sanitizer build, may need
# many times the usual second, and a generous limit costs nothing when the
# condition comes quickly.
E2E_WAIT=${E2E_WAIT:-120}

# Starts a private Xvfb and exports DISPLAY. The server picks a free display
# number itself (-displayfd), so parallel runs never share or race for one.
# Without -noreset the server resets whenever its last client leaves, and a
# client connecting during that reset (the next viewer, right after the
# previous one ended) is refused: the viewer then ends at once, as Qt does
# when it cannot open its display.
xvfb_start() {
  local out end=$((SECONDS + E2E_WAIT))
  out=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$out" >/dev/null 2>&1 &
  XVFB_PID=$!
  while [ "$SECONDS" -lt "$end" ]; do
    if [ -s "$out" ]; then
      export DISPLAY=":$(head -n 1 "$out")"
      rm -f "$out"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$out"
  echo "cannot start Xvfb" >&2
  return 1
}

# Ends the viewer started last (VIEWER_PID) and forgets it. A viewer left
# running would show its windows to the next one's waits, and would lose
# its X server at the end instead of ending cleanly.
viewer_stop() {
  if [ -n "${VIEWER_PID:-}" ]; then
    # The wait returns the killed viewer's status (143): under errexit a
    # failing last command of an && list ends the shell, so it is tested.
    if kill "$VIEWER_PID" 2>/dev/null; then wait "$VIEWER_PID" 2>/dev/null || :; fi
  fi
  VIEWER_PID=""
  return 0
}

# Always succeeds: the killed processes' statuses must not end a caller
# that runs with errexit before its own clean-up is done. The viewer ends
# before its X server does.
xvfb_stop() {
  viewer_stop
  if [ -n "${XVFB_PID:-}" ]; then
    if kill "$XVFB_PID" 2>/dev/null; then wait "$XVFB_PID" 2>/dev/null || :; fi
  fi
  XVFB_PID=""
  return 0
}

# A fresh HOME whose settings hold the given "zoom", inside the caller's
# $work folder when it has one (removed with it), else in the temporary folder.
make_home() {
  local home
  home=$(mktemp -d "${work:-${TMPDIR:-/tmp}}/home.XXXXXX")
  mkdir -p "$home/.config/Holvard"
  printf '[options]\nzoom=%s\n' "$1" >"$home/.config/Holvard/Pelmora.conf"
  echo "$home"
}

# Waits for a window whose name matches the pattern and prints its id; fails
# when the viewer (VIEWER_PID, if set) has ended or after E2E_WAIT seconds.
wait_window() {
  local id end=$((SECONDS + E2E_WAIT))
  while :; do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    [ -n "${VIEWER_PID:-}" ] && ! kill -0 "$VIEWER_PID" 2>/dev/null && return 1
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# Waits for the viewer (VIEWER_PID) to end and sets VIEWER_STATUS to its exit
# status; after E2E_WAIT seconds kills it and fails.
wait_viewer_exit() {
  local end=$((SECONDS + E2E_WAIT))
  while kill -0 "$VIEWER_PID" 2>/dev/null; do
    if [ "$SECONDS" -ge "$end" ]; then viewer_stop; return 1; fi
    sleep 0.1
  done
  wait "$VIEWER_PID"
  VIEWER_STATUS=$?
  VIEWER_PID=""
  return 0
}

# Takes screenshots of the whole screen into SHOT and runs CHECK SHOT ARGS...
# on each until it succeeds or E2E_WAIT seconds have passed; the window
# settles, and a resize rescales 250 ms after it ends. Prints the last
# output of CHECK.
screen_until() {
  local shot=$1 check=$2 out="" end=$((SECONDS + E2E_WAIT))
  shift 2
  while :; do
    sleep 0.5
    if import -window root "$shot" 2>/dev/null && out=$("$check" "$shot" "$@" 2>&1); then
      echo "$out"
      return 0
    fi
    [ "$SECONDS" -lt "$end" ] || break
  done
  echo "$out"
  return 1
}

# Starts $pelmora on $report (named $name) with the "zoom" setting $1 and the
# colour page, further arguments NAME=VALUE added to its environment, its
# output in $work/log; sets win to the main window's id once the report
# window shows and gives it the focus.
start_viewer() {
  local home
  home=$(make_home "$1")
  shift
  printf 'Number%%20of%%20colors=1\n' >>"$home/.config/Holvard/Pelmora.conf"
  env HOME="$home" XDG_RUNTIME_DIR="$work" "$@" "$pelmora" "$report" >"$work/log" 2>&1 &
  VIEWER_PID=$!
  if ! win=$(wait_window "^Pelmora - $name"); then
    sed 's/^/    /' "$work/log"
    viewer_stop
    return 1
  fi
  timeout "$E2E_WAIT" xdotool windowfocus --sync "$win" 2>/dev/null
  return 0
}
