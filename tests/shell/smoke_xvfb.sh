#!/usr/bin/env bash
# Starts the built `vesk` under a private X server (Xvfb) with empty settings
# and data folders, and checks that its window "Untitled - Vesk" appears.
#   smoke_xvfb.sh BUILD_DIR [SCREENSHOT.png]
# Exit 0: the window appeared (and the screenshot was taken); 1: it did not;
# 77: the tools for the test are not installed.
set -euo pipefail

build=${1:?usage: smoke_xvfb.sh BUILD_DIR [SCREENSHOT.png]}
shot=${2:-}
caption='Untitled - Vesk'
wait_seconds=20

program=$build/shell/vesk
[ -x "$program" ] || { echo "smoke: $program is not built" >&2; exit 1; }
for tool in Xvfb xauth xdotool ${shot:+import}; do
  command -v "$tool" >/dev/null || { echo "smoke: $tool is not installed" >&2; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=''
vesk_pid=''
cleanup() {
  for pid in $vesk_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A cookie of our own, so only this test's programs reach the server.
mkdir -m 700 "$work/home" "$work/runtime"
export XAUTHORITY=$work/Xauthority
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
: >"$XAUTHORITY"
xauth -q add :0 MIT-MAGIC-COOKIE-1 "$cookie"

# Xvfb picks a free display number and writes it to the descriptor we give.
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -auth "$XAUTHORITY" -nolisten tcp -screen 0 1024x768x24 \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
number=$(tr -dc '0-9' <"$work/display")
if [ -z "$number" ]; then
  echo "smoke: Xvfb did not start: $(tail -n 3 "$work/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=:$number
xauth -q add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_RUNTIME_DIR="$work/runtime" "$program" >"$work/vesk.log" 2>&1 &
vesk_pid=$!

window=''
for _ in $(seq $((wait_seconds * 5))); do
  window=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  if ! kill -0 "$vesk_pid" 2>/dev/null; then
    echo "smoke: vesk ended before its window appeared: $(tail -n 3 "$work/vesk.log")" >&2
    exit 1
  fi
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "smoke: no window \"$caption\" within $wait_seconds s" >&2
  exit 1
fi
echo "smoke: window \"$caption\" is shown"

if [ -n "$shot" ]; then
  sleep 1 # let the first paint finish
  import -window "$window" "$shot"
  echo "smoke: screenshot in $shot"
fi
