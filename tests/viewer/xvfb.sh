# Shared by the viewer's end-to-end test and scripts/screenshot.sh: a
# private X server and a viewer run in it. Source it; call xvfb_start first.

# Starts Xvfb on the first free display from :90 on and exports DISPLAY.
xvfb_start() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 100); do
      if xdpyinfo >/dev/null 2>&1; then return 0; fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  done
  echo "cannot start Xvfb" >&2
  return 1
}

xvfb_stop() {
  [ -n "${VIEWER_PID:-}" ] && kill "$VIEWER_PID" 2>/dev/null && wait "$VIEWER_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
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
