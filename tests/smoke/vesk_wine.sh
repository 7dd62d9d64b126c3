#!/usr/bin/env bash
# The real vesk.exe under Wine, driven by keys and clicks as a user drives it:
#   1. it starts and shows "Untitled - Vesk";
#   2. New splits a file onto two "disks" (folders the test swaps in and
#      out of the drive folder at each prompt, as a user swaps floppies),
#      answering the save and open dialogs, the parameters dialog (prompt
#      after each file) and every disk prompt;
#   3. at the next start Open reads the description, and Unpack, with the
#      second piece on the other disk, finds it through "Process Next File";
#      the joined file is the source byte for byte;
#   4. the settings are in the registry (HKCU\Software\Orvane Software\Vesk)
#      and a changed window size there is the next start's;
#   5. a .vsk opened through the registered file type (ShellExecute, as
#      Explorer's double-click does) is handed to the running copy;
#   6. a close request during a long copy asks, and Yes ends the program
#      with no half-written file left.
#   vesk_wine.sh WINDOWS_BUILD_DIR
# Runs inside scripts/windows.sh's Wine session. Screenshots of the window
# and of every dialog go to WINDOWS_BUILD_DIR/screenshots/wine-*.png.
# Exit 0: all held (steps 4 and 5 say when they are left out); 1: something
# did not.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: vesk_wine.sh WINDOWS_BUILD_DIR}" && pwd)
shots=$build/screenshots
mkdir -p "$shots"
# shellcheck source=tests/smoke/wine_session.sh
source "$here/wine_session.sh"
smoke_begin vesk-wine
program=$build/shell/vesk.exe
[ -f "$program" ] || fail "$program is not built"

work=$build/smoke-wine
rm -rf "$work"
mkdir -p "$work/drive" "$work/disk1" "$work/disk2" "$work/out" "$work/out2"
source_file=$work/photos.bin
head -c 2000000 /dev/urandom >"$source_file"
settings_key='HKCU\Software\Orvane Software\Vesk'
wine reg delete 'HKCU\Software\Orvane Software' /f >/dev/null 2>&1 || true

vesk_pid=''
window=''
# start_vesk CAPTION [ENV=VALUE...] [-- ARGUMENTS...]: vesk.exe started in
# the work folder; waits for its main window.
start_vesk() {
  local caption=$1 envs=() args=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  [ $# -eq 0 ] || { shift; args=("$@"); }
  (cd "$work" && exec env "${envs[@]}" wine "$program" "${args[@]}") >>"$work/vesk.log" 2>&1 &
  vesk_pid=$!
  smoke_pids+=("$vesk_pid")
  window=$(wait_window "^${caption}\$") || fail "no window \"$caption\" within 30 s: $(tail -n 3 "$work/vesk.log")"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
}
close_vesk() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+F4
  wait_gone "$vesk_pid" || fail "vesk.exe did not end at Alt+F4"
  wait "$vesk_pid" || fail "vesk.exe ended with status $? at a close"
}
# dialog TITLE SHOT: waits for a dialog, gives it the keyboard, takes its picture.
dialog() {
  local id
  id=$(wait_window "^$1\$" 20) || fail "no dialog \"$1\" within 20 s"
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  shot "wine-$2" "$id"
  echo "$id"
}
# next_box SHOT OLD_ID...: the message box "Vesk" that is not one of OLD_IDs.
next_box() {
  local name=$1 id _
  shift
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name '^Vesk$' 2>/dev/null | grep -v -x -F -e none "${@/#/-e}" | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no message box \"Vesk\" within 20 s ($name)"
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  shot "wine-$name" "$id"
  echo "$id"
}
type_path() { xdotool type --delay 5 "$(win_path "$1")"; }

# 1. The first start.
start_vesk 'Untitled - Vesk'
shot wine-main-window "$window"
echo "vesk-wine: \"Untitled - Vesk\" is shown"

# 2. New: the description into the drive, the source, the parameters with a
# prompt after each file; disk 1's piece goes to disk1/, disk 2's to disk2/,
# and disk 1 comes back for the description.
xdotool key --clearmodifiers ctrl+n
dialog 'New Vesk Archive' new-description >/dev/null
type_path "$work/drive/photos.vsk"
xdotool key Return
dialog 'File to Vesk' new-source >/dev/null
type_path "$source_file"
xdotool key Return
params=$(dialog 'Vesk Archive Parameters' parameters)
# "Prompt After Each File", the first check box below the two groups, placed
# from the dialog's bottom edge: whether Wine draws the caption itself or the
# window manager does, the window's height changes by it.
read -r width height < <(xdotool getwindowgeometry "$params" | awk '/Geometry/ { split($2, g, "x"); print g[1], g[2] }')
xdotool mousemove --window "$params" $((width * 24 / 620)) $((height - width * 78 / 620)) click 1
shot wine-parameters-prompting "$params"
xdotool key Return
box1=$(next_box prompt-disk-1)
xdotool key Return
box2=$(next_box prompt-disk-2 "$box1")
[ -f "$work/drive/photos.001" ] || fail "no piece photos.001 in the drive at the prompt for disk 2"
mv "$work/drive/photos.001" "$work/disk1/"
xdotool key Return
next_box prompt-disk-1-again "$box1" "$box2" >/dev/null
[ -f "$work/drive/photos.002" ] || fail "no piece photos.002 in the drive at the prompt for the description"
mv "$work/drive/photos.002" "$work/disk2/"
mv "$work/disk1/photos.001" "$work/drive/"
xdotool key Return
wait_window '^photos\.vsk - Vesk$' 20 >/dev/null || fail "the window's title is not \"photos.vsk - Vesk\" after New"
shot wine-after-new "$window"
[ -f "$work/drive/photos.vsk" ] || fail "New wrote no photos.vsk into the drive"
cat "$work/drive/photos.001" "$work/disk2/photos.002" | cmp - "$source_file" ||
  fail "the two pieces are not the source"
echo "vesk-wine: New wrote photos.001 and photos.vsk on disk 1 and photos.002 on disk 2, the source byte for byte"
close_vesk

# 3. Open at the next start, then Unpack with disk 2 elsewhere.
start_vesk 'Untitled - Vesk'
xdotool key --clearmodifiers ctrl+o
dialog 'Open Vesk Archive' open >/dev/null
type_path "$work/drive/photos.vsk"
xdotool key Return
wait_window '^photos\.vsk - Vesk$' 20 >/dev/null || fail "Open did not show \"photos.vsk - Vesk\""
shot wine-opened "$window"
xdotool key --clearmodifiers alt+f
sleep 0.3 # the menu opens on the key's release
xdotool key u
dialog 'Unpack File' unpack-save >/dev/null
type_path "$work/out/photos.bin"
xdotool key Return
next=$(dialog 'Process Next File' next-disk)
# The directory field has the keyboard: disk 2 in place of what it holds.
xdotool key --clearmodifiers End shift+Home
type_path "$work/disk2"
shot wine-next-disk-answered "$next"
xdotool key Return
for _ in $(seq 300); do
  [ -f "$work/out/photos.bin" ] && [ -z "$(find "$work/out" -name '*partial*')" ] && break
  sleep 0.1
done
cmp "$work/out/photos.bin" "$source_file" || fail "the unpacked photos.bin is not the source"
shot wine-unpacked "$window"
echo "vesk-wine: Open, then Unpack through \"Process Next File\" gave back the source byte for byte"
first_size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
close_vesk

# 4. The settings in the registry, and used at the next start.
stored_cx=$(reg_value "$settings_key\\Settings" WinPosCX)
if [ -z "$stored_cx" ]; then
  skip_step "vesk.exe wrote no settings under $settings_key (it keeps them in a file): the registry step waits for them"
else
  [ "$(reg_value "$settings_key\\Core" "Program ID")" = "Vesk Version 1.23" ] ||
    fail "Program ID under $settings_key\\Core is not \"Vesk Version 1.23\""
  stored_cy=$(reg_value "$settings_key\\Settings" WinPosCY)
  wine reg add "$settings_key\\Settings" /v WinPosCX /t REG_DWORD /d $((stored_cx + 100)) /f >/dev/null
  wine reg add "$settings_key\\Settings" /v WinPosCY /t REG_DWORD /d $((stored_cy + 70)) /f >/dev/null
  start_vesk 'Untitled - Vesk'
  shot wine-settings-used "$window"
  second_size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
  IFS=x read -r w1 h1 <<<"$first_size"
  IFS=x read -r w2 h2 <<<"$second_size"
  [ $((w2 - w1)) -eq 100 ] && [ $((h2 - h1)) -eq 70 ] ||
    fail "the window is ${second_size} after the stored size grew by 100 x 70 (it was ${first_size})"
  close_vesk
  echo "vesk-wine: the settings are under $settings_key; a size stored there is the next start's"
fi

# 5. A file opened through the registered file type goes to the running copy.
command=$(reg_value 'HKCU\Software\Classes\Vesk.Document\shell\open\command' "")
if [ -z "$command" ]; then
  skip_step "vesk.exe registered no open command for .vsk files: the hand-off step waits for it"
else
  # Windows shows HKCU\Software\Classes in HKEY_CLASSES_ROOT, where ShellExecute
  # looks; Wine 8's HKEY_CLASSES_ROOT is HKLM\Software\Classes alone. There the
  # keys vesk.exe registered for the user are copied as they are, for this step
  # (nothing else in the prefix writes them under HKLM: a copy left by an
  # earlier run goes first).
  merged=()
  for key in .vsk Vesk.Document; do
    wine reg delete "HKLM\Software\Classes\\$key" /f >/dev/null 2>&1 || true
  done
  if [ -z "$(reg_value 'HKCR\Vesk.Document\shell\open\command' "")" ]; then
    for key in .vsk Vesk.Document; do
      wine reg copy "HKCU\Software\Classes\\$key" "HKLM\Software\Classes\\$key" /s /f >/dev/null ||
        fail "HKCU\Software\Classes\\$key could not be copied into Wine's HKEY_CLASSES_ROOT"
      merged+=("$key")
    done
  fi
  [ "$(reg_value 'HKCR\Vesk.Document\shell\open\command' "")" = "$command" ] ||
    fail "HKEY_CLASSES_ROOT does not show the open command vesk.exe registered"
  start_vesk 'Untitled - Vesk'
  wine start "$(win_path "$work/drive/photos.vsk")" >>"$work/vesk.log" 2>&1 ||
    fail "ShellExecute of photos.vsk failed: $(tail -n 2 "$work/vesk.log")"
  wait_window '^photos\.vsk - Vesk$' 20 >/dev/null || fail "the running copy did not open the handed-over photos.vsk"
  shot wine-handed-over "$window"
  sleep 1 # a second copy, if one was started, shows its window by now
  copies=$(xdotool search --onlyvisible --name ' - Vesk$' 2>/dev/null | wc -l)
  [ "$copies" -eq 1 ] || fail "$copies windows of Vesk after the hand-off, not one"
  close_vesk
  for key in "${merged[@]}"; do
    wine reg delete "HKLM\Software\Classes\\$key" /f >/dev/null
  done
  echo "vesk-wine: the registered open command handed photos.vsk to the running copy"
fi

# 6. A close request during a long copy: every transfer slowed to 3 s.
cp "$work/disk2/photos.002" "$work/drive/"
start_vesk 'photos\.vsk - Vesk' VESK_TEST_DELAY_PER_TRANSFER_US=3000000 -- "$(win_path "$work/drive/photos.vsk")"
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key u
dialog 'Unpack File' long-unpack-save >/dev/null
type_path "$work/out2/photos.bin"
xdotool key Return
for _ in $(seq 200); do
  [ -n "$(ls -A "$work/out2")" ] && break
  sleep 0.1
done
[ -n "$(ls -A "$work/out2")" ] || fail "the long unpack did not start"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
next_box stop-question >/dev/null
xdotool key Return
wait_gone "$vesk_pid" 30 || fail "vesk.exe did not end after Yes to stopping the copy"
wait "$vesk_pid" || fail "vesk.exe ended with status $? after stopping the copy"
[ -z "$(ls -A "$work/out2")" ] || fail "stopping the copy left $(ls -A "$work/out2" | tr '\n' ' ')in out2"
echo "vesk-wine: a close during a long copy asked, and Yes ended vesk.exe leaving no half-written file"
