#!/usr/bin/env bash
# Starts the built `vesk` under a private X server (Xvfb), with the openbox
# window manager when it is installed, and empty settings and data folders:
#   1. its window "Untitled - Vesk" appears;
#   2. start, close, start three times: the place and size stored at each
#      close (WinPosX, WinPosY, WinPosCX, WinPosCY under [Settings]) stay the
#      same, and the first start's size is the default 430 x 350;
#   3. during a long unpack (started as `vesk photos.vsk`, then File, Unpack
#      Vesk and Enter in the save dialog; every transfer of the file layer slowed by
#      the program's test seam) the window shows its list and the progress
#      bar: the list area holds the pixels it held before the run, not the
#      remains of the save dialog.
#   smoke_xvfb.sh BUILD_DIR [SCREENSHOT.png]
# SCREENSHOT keeps the picture of the window taken during the unpack.
# Exit 0: all held; 1: something did not; 77: the tools for the test are not
# installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: smoke_xvfb.sh BUILD_DIR [SCREENSHOT.png]}
shot=${2:-}
wait_seconds=20

program=$build/shell/vesk
[ -x "$program" ] || { echo "smoke: $program is not built" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/vesk # the program starts in a folder of its own
for tool in Xvfb xauth xdotool xprop import compare identify cmp; do
  command -v "$tool" >/dev/null || { echo "smoke: $tool is not installed" >&2; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=''
wm_pid=''
vesk_pid=''
cleanup() {
  for pid in $vesk_pid $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "smoke: $*" >&2
  exit 1
}

# A cookie of our own, so only this test's programs reach the server.
mkdir -m 700 "$work/home" "$work/runtime"
mkdir "$work/disk" "$work/out"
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
[ -n "$number" ] || fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
export DISPLAY=:$number
xauth -q add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
settings=$XDG_CONFIG_HOME/Orvane\ Software/Vesk.conf

# A window manager that frames the window with a title bar, as a desktop does.
wm=''
if command -v openbox >/dev/null; then
  openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    fail "openbox did not start: $(tail -n 3 "$work/openbox.log")"
  wm=openbox
  echo "smoke: under openbox"
else
  echo "smoke: openbox is not installed: without a window manager"
fi

# Starts vesk in out/ with the given arguments (and environment, before
# them) and waits for its window with the given caption: sets vesk_pid, window.
start_vesk() {
  local caption=$1
  shift
  # A sanitized build reports leaks at exit; those of system libraries are not ours.
  (cd "$work/out" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" "$@") \
    >>"$work/vesk.log" 2>&1 &
  vesk_pid=$!
  window=''
  for _ in $(seq $((wait_seconds * 5))); do
    window=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$vesk_pid" 2>/dev/null ||
      fail "vesk ended before its window appeared: $(tail -n 3 "$work/vesk.log")"
    sleep 0.2
  done
  [ -n "$window" ] || fail "no window \"$caption\" within $wait_seconds s"
  focus_vesk
}

# Gives the window the keyboard, as a click on it would.
focus_vesk() {
  if [ -n "$wm" ]; then
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  else
    xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
  fi
  sleep 0.5 # the window manager's frame and the first paint
}

# Closes the window as a user does (the window manager's Alt+F4, or File,
# Exit without one) and waits for the program to end.
close_vesk() {
  focus_vesk
  if [ -n "$wm" ]; then
    xdotool key --clearmodifiers alt+F4
  else
    xdotool key --clearmodifiers alt+f
    sleep 0.3
    xdotool key --clearmodifiers x
  fi
  for _ in $(seq $((wait_seconds * 5))); do
    kill -0 "$vesk_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$vesk_pid" 2>/dev/null && fail "vesk did not end at a close"
  wait "$vesk_pid" || fail "vesk ended with status $? at a close: $(tail -n 20 "$work/vesk.log")"
  vesk_pid=''
}

# The stored place and size, "X Y CX CY".
stored_place() {
  local key values=()
  for key in WinPosX WinPosY WinPosCX WinPosCY; do
    values+=("$(sed -n '/^\[Settings\]/,/^\[/p' "$settings" | sed -n "s/^$key=//p")")
  done
  echo "${values[*]}"
}

# 1 and 2: three starts, each closed; the stored values after each close.
places=()
for round in 1 2 3; do
  start_vesk 'Untitled - Vesk' "$program"
  [ "$round" = 1 ] && echo "smoke: window \"Untitled - Vesk\" is shown"
  close_vesk
  places+=("$(stored_place)")
  echo "smoke: stored after start $round: ${places[-1]}"
done
read -r _ _ cx cy <<<"${places[0]}"
[ "$cx $cy" = "430 350" ] || fail "the first start stored the size $cx x $cy, not 430 x 350"
[ "${places[0]}" = "${places[1]}" ] && [ "${places[1]}" = "${places[2]}" ] ||
  fail "the stored place changed from start to start: ${places[*]}"

# 3: an archive of three pieces of 6 MB, joined through transfers of at most
# 2 MB (the default memory setting) that each wait 0.4 s: some 4 s.
for n in 1 2 3; do
  head -c $((6 * 1024 * 1024)) /dev/urandom >"$work/disk/photos.00$n"
done
printf 'VESK\001\001\003\000\012\000photos.bin' >"$work/disk/photos.vsk"
start_vesk 'photos.vsk - Vesk' VESK_TEST_DELAY_PER_TRANSFER_US=400000 "$program" \
  "$work/disk/photos.vsk"
import -window "$window" "$work/before.png"

# File, Unpack Vesk by the menu's keys: the "Ctrl+U" the menu item shows has
# no entry in the accelerator table.
xdotool key --clearmodifiers alt+f
sleep 0.5
xdotool key --clearmodifiers u
dialog=''
for _ in $(seq $((wait_seconds * 5))); do
  dialog=$(xdotool search --onlyvisible --name '^Unpack File$' 2>/dev/null | head -n 1 || true)
  [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || fail "File, Unpack Vesk showed no save dialog \"Unpack File\""
sleep 0.5
xdotool key --clearmodifiers Return # photos.bin, proposed, in out/
joining=''
for _ in $(seq $((wait_seconds * 10))); do
  joining=$(find "$work/out" -name '.photos.bin.vesk-partial-*' | head -n 1)
  [ -n "$joining" ] && break
  sleep 0.1
done
[ -n "$joining" ] || fail "the unpack did not start"
# Into the second piece: the dialog has long gone and the bar has stepped.
for _ in $(seq $((wait_seconds * 10))); do
  [ "$(stat -c %s "$joining" 2>/dev/null || echo 0)" -gt $((6 * 1024 * 1024)) ] && break
  sleep 0.1
done
sleep 0.3
import -window "$window" "$work/during.png"
[ -n "$shot" ] && cp "$work/during.png" "$shot" && echo "smoke: screenshot in $shot"
[ -z "$(find "$work/out" -name photos.bin)" ] || fail "the unpack ended before the screenshot"

# The list: below the menu, toolbar and column headings, above the status bar.
read -r width height < <(identify -format '%w %h\n' "$work/before.png")
list="$((width - 20))x$((height - 150))+10+105"
bar="$((width / 2))x16+$((width / 2 - 10))+$((height - 20))"
differing() {
  compare -metric AE -fuzz 10% "$work/before.png[$1]" "$work/during.png[$1]" null: 2>&1 || true
}
list_pixels=$(((width - 20) * (height - 150)))
list_diff=$(differing "$list")
bar_diff=$(differing "$bar")
echo "smoke: list area $list: $list_diff of $list_pixels pixels differ from before the run"
echo "smoke: status bar area $bar: $bar_diff pixels differ (the bar, at a third)"
[ "$list_diff" -le $((list_pixels / 50)) ] ||
  fail "the list area does not show the list during the unpack ($list_diff pixels differ)"
[ "$bar_diff" -gt 100 ] || fail "the status bar shows no bar during the unpack"

for _ in $(seq $((wait_seconds * 5))); do
  [ -e "$work/out/photos.bin" ] && break
  sleep 0.2
done
cat "$work/disk/photos.00"{1,2,3} | cmp -s - "$work/out/photos.bin" ||
  fail "the unpacked file is not the pieces joined"
echo "smoke: the unpack joined the three pieces"
close_vesk
