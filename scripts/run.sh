#!/usr/bin/env bash
# Starts the built program: the window when there is one, else says what is built.
set -euo pipefail
build=${1:-build}
# Without a display server (and no Qt platform that needs none) say so in the
# same one line as vesk itself, instead of Qt's platform-plugin error.
needs_server=1
IFS=';' read -ra platforms <<<"${QT_QPA_PLATFORM:-}"
for p in "${platforms[@]}"; do
  case "${p%%:*}" in xcb | wayland* | '') ;; *) needs_server=0 ;; esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "$needs_server" = 1 ]; then
  echo "vesk: no display found (DISPLAY and WAYLAND_DISPLAY are unset); to work without a window use vesk-cli, e.g. vesk-cli --help" >&2
  exit 1
fi
if [ -x "$build/shell/vesk" ]; then
  exec "$build/shell/vesk" "${@:2}"
fi
echo "The window is not built yet. Built programs:"
find "$build" -maxdepth 3 -type f -executable -name 'vesk*' | sort
