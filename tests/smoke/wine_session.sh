# shellcheck shell=bash
# Helpers of the Wine smoke tests, sourced by them. They run inside
# scripts/windows.sh's session: WINEPREFIX, HOME and DISPLAY point into the
# build folder and its X server, Wine's server is up.
#   smoke_begin NAME      checks the session and the tools, starts openbox
#                         (its log in $shots, the caller's screenshot folder)
#   fail MESSAGE          ends the test
#   skip_step MESSAGE     says that a step is left out and why
#   wait_window REGEX [SECONDS]   the id of the visible window of that title
#   wait_gone PID [SECONDS]       waits for a process to end
#   shot NAME [WINDOW]    a screenshot in $shots/NAME.png
#   reg_value KEY [NAME]  a registry value ("" for the key's default)
#   win_path PATH / unix_path PATH
smoke_name=smoke
smoke_pids=()
fail() {
  echo "$smoke_name: FAILED: $*" >&2
  exit 1
}
skip_step() {
  echo "$smoke_name: SKIPPED: $*"
}
smoke_cleanup() {
  local pid
  for pid in "${smoke_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # The prefix's windows unmanaged again, as the other tests run them.
  [ -z "${smoke_managed_was:-}" ] ||
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$smoke_managed_was" /f >/dev/null 2>&1 || true
}
smoke_begin() {
  smoke_name=$1
  [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] ||
    { echo "$smoke_name: run inside scripts/windows.sh (WINEPREFIX and DISPLAY)" >&2; exit 2; }
  local tool
  for tool in wine winepath xdotool xprop import openbox cmp; do
    command -v "$tool" >/dev/null || { echo "$smoke_name: $tool is not installed" >&2; exit 77; }
  done
  trap smoke_cleanup EXIT
  # Wine's windows handed to the window manager for this test (windows.sh
  # leaves them unmanaged for the others): else Wine draws their frames itself
  # and the keyboard and Alt+F4 never reach them.
  smoke_managed_was=$(reg_value 'HKCU\Software\Wine\X11 Driver' Managed)
  if [ -n "$smoke_managed_was" ] && [ "$smoke_managed_was" != Y ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d Y /f >/dev/null ||
      fail "Wine's windows could not be handed to the window manager"
  else
    smoke_managed_was=''
  fi
  # A window manager, as a desktop has: it gives the keyboard to the window
  # clicked or activated, and Alt+F4 reaches the window as a close request.
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    openbox >"${shots:?}/openbox.log" 2>&1 &
    smoke_pids+=($!)
    local _
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
      fail "openbox did not start: $(tail -n 3 "$shots/openbox.log")"
  fi
}
wait_window() {
  # Asked again until the time is up: a search ends at once, with nothing
  # found, when a window it looks at goes meanwhile (X's BadWindow).
  local found deadline=$((SECONDS + ${2:-30}))
  while [ "$SECONDS" -lt "$deadline" ]; do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
wait_gone() {
  local _
  for _ in $(seq $((${2:-30} * 10))); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
shot() {
  import -window "${2:-root}" "$shots/$1.png" 2>/dev/null || fail "no screenshot $1"
}
reg_value() {
  local name=${2:-}
  local args=(/ve)
  [ -z "$name" ] || args=(/v "$name")
  { wine reg query "$1" "${args[@]}" 2>/dev/null || true; } | tr -d '\r' |
    awk -v n="${name:-(Default)}" '{ line = $0; sub(/^ +/, "", line) }
      index(line, n "    ") == 1 { line = substr(line, length(n) + 5); sub(/^REG_[A-Z_]+ +/, "", line); print line; exit }'
}
reg_exists() {
  wine reg query "$1" >/dev/null 2>&1
}
win_path() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unix_path() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
