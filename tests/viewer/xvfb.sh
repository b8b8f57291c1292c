# Shared by the viewer's end-to-end test and scripts/screenshot.sh: a
# private X server and a viewer run in it. Source it; call xvfb_start first.

# Starts a private Xvfb and exports DISPLAY. The server picks a free display
# number itself (-displayfd), so parallel runs never share or race for one.
xvfb_start() {
  local out i
  out=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out" >/dev/null 2>&1 &
  XVFB_PID=$!
  for i in $(seq 1 200); do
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

# Always succeeds: the killed processes' statuses must not end a caller
# that runs with errexit before its own clean-up is done.
xvfb_stop() {
  [ -n "${VIEWER_PID:-}" ] && kill "$VIEWER_PID" 2>/dev/null && wait "$VIEWER_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
  VIEWER_PID="" XVFB_PID=""
}

# A fresh HOME whose settings hold the given "zoom".
make_home() {
  local home
  home=$(mktemp -d)
  mkdir -p "$home/.config/Holvard"
  printf '[options]\nzoom=%s\n' "$1" >"$home/.config/Holvard/Pelmora.conf"
  echo "$home"
}

# Waits up to 20 s for a window whose name matches the pattern; prints its id.
wait_window() {
  local i id
  for i in $(seq 1 200); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    [ -n "${VIEWER_PID:-}" ] && ! kill -0 "$VIEWER_PID" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}
