#!/usr/bin/env bash
# The real vesk.exe under Wine, as a user starts it: the settings it writes to
# the registry on a first start and on close, read again at the next start;
# the file type it registers; a file opened from Explorer (the registered
# command) handed to the running copy; a start from a console, with or
# without -dde, a copy of its own.
#
#   program_test.sh VESK_EXE WINDOW_PROBE_EXE BUILD_DIR
#
# Runs only in the build's own Wine prefix (scripts/windows.sh makes it):
# the registry it clears and checks is that prefix's, never the user's.
set -u
exe=$1 probe=$2
build=$(cd "$3" && pwd -P)
prefix=$(cd "${WINEPREFIX:-/nonexistent}" 2>/dev/null && pwd -P)
case "$prefix" in
"$build"/*) ;;
*)
  echo "SKIP: WINEPREFIX is not the build's own Wine prefix (run scripts/windows.sh)"
  exit 77
  ;;
esac
work=$(mktemp -d "$build/shell-program.XXXXXX")
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
finish() {
  wine "$probe" close >/dev/null 2>&1
  wait
  rm -rf "$work"
}
trap finish EXIT

settings='HKCU\Software\Orvane Software\Vesk'
classes='HKCU\Software\Classes'
# "TYPE DATA" of one value, as reg query shows it; empty when missing.
# "(Default)" is the key's default value.
value() {
  local which=(/v "$2")
  [ "$2" != "(Default)" ] || which=(/ve)
  wine reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r' |
    awk -F'    ' -v name="$2" '$2 == name { print $3 " " $4 }'
}
expect_value() {
  local got
  got=$(value "$1" "$2")
  [ "$got" = "$3" ] || fail "$1 / $2: expected '$3', found '$got'"
}
# The probe's lines for COUNT windows, one of them with CAPTION.
windows() {
  wine "$probe" wait "$@" 2>/dev/null | tr -d '\r'
}

wine reg delete "$settings" /f >/dev/null 2>&1
wine reg delete "$classes\\.vsk" /f >/dev/null 2>&1
wine reg delete "$classes\\Vesk.Document" /f >/dev/null 2>&1
printf 'TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=2\r\nphotos.jpg\r\n\r\n' >"$work/photos.vsk"
archive=$(winepath -w "$work/photos.vsk" 2>/dev/null | tr -d '\r')
program=$(winepath -w "$exe" 2>/dev/null | tr -d '\r')

echo "== A first start writes the defaults, the placement centred in the work area"
wine "$exe" >/dev/null 2>&1 &
first=$(windows 1 "Untitled - Vesk") || fail "no window 'Untitled - Vesk': '$first'"
echo "$first"
expect_value "$settings\\Core" "Program ID" "REG_SZ Vesk Version 1.23"
expect_value "$settings\\Core" "Save Settings" "REG_DWORD 0x1"
expect_value "$settings\\Core" "Save Window Settings" "REG_DWORD 0x1"
expect_value "$settings\\Settings" "Max Memory" "REG_DWORD 0x1"
expect_value "$settings\\Settings" "WinPosCX" "REG_DWORD 0x1ae"
expect_value "$settings\\Settings" "WinPosCY" "REG_DWORD 0x15e"
IFS='|' read -r _ left top width height <<<"$first"
[ "$width|$height" = "430|350" ] || fail "first window $width by $height, not 430 by 350"
expect_value "$settings\\Settings" "WinPosX" "REG_DWORD $(printf '0x%x' "$left")"
expect_value "$settings\\Settings" "WinPosY" "REG_DWORD $(printf '0x%x' "$top")"

echo "== The file type, its icon and its open command"
expect_value "$classes\\.vsk" "(Default)" "REG_SZ Vesk.Document"
expect_value "$classes\\.vsk\\ShellNew" "NullFile" "REG_SZ "
expect_value "$classes\\Vesk.Document" "(Default)" "REG_SZ Vesk Archive"
expect_value "$classes\\Vesk.Document\\DefaultIcon" "(Default)" "REG_SZ $program,1"
expect_value "$classes\\Vesk.Document\\shell\\open\\command" "(Default)" \
  "REG_SZ \"$program\" --from-desktop \"%1\""

echo "== Opened from Explorer: the running copy opens it, the new start ends"
timeout 20 wine "$exe" --from-desktop "$archive" >/dev/null 2>&1
code=$?
[ "$code" = 0 ] || fail "the start from Explorer ended with $code"
handed=$(windows 1 "photos.vsk - Vesk") || fail "not one window 'photos.vsk - Vesk': '$handed'"
echo "$handed"

echo "== Closed at -20, 40: the close writes the placement"
wine "$probe" move -20 40 >/dev/null 2>&1 || fail "the window could not be moved"
wine "$probe" close >/dev/null 2>&1
wait
expect_value "$settings\\Settings" "WinPosX" "REG_DWORD 0xffffffec"
expect_value "$settings\\Settings" "WinPosY" "REG_DWORD 0x28"

echo "== The previous version's marker: values kept, the marker made current"
wine reg add "$settings\\Core" /v "Program ID" /t REG_SZ /d "Vesk Version 1.22" /f >/dev/null 2>&1
wine "$exe" >/dev/null 2>&1 &
again=$(windows 1 "Untitled - Vesk") || fail "no window at the next start: '$again'"
echo "$again"
IFS='|' read -r _ left top _ _ <<<"$again"
[ "$left|$top" = "-20|40" ] || fail "the next start placed the window at $left, $top, not -20, 40"
expect_value "$settings\\Core" "Program ID" "REG_SZ Vesk Version 1.23"

echo "== From a console, with or without -dde: a copy of its own"
wine "$exe" "$archive" >/dev/null 2>&1 &
wine "$exe" -dde "$archive" >/dev/null 2>&1 &
copies=$(windows 3 "photos.vsk - Vesk") || fail "not three windows: '$copies'"
echo "$copies"
[ "$(grep -c '^photos.vsk - Vesk|' <<<"$copies")" = 2 ] ||
  fail "the two console starts did not each open the archive: '$copies'"
wine "$probe" close >/dev/null 2>&1
wait

echo "== --help and --version: on the standard output given, or the console started from"
version=$(timeout 30 wine "$exe" --version 2>/dev/null | tr -d '\r')
[ "$version" = "Vesk Version 1.23" ] || fail "--version printed '$version'"
help=$(timeout 30 wine "$exe" --help 2>/dev/null | tr -d '\r')
[ "$(head -n 1 <<<"$help")" = "Usage: vesk [FILE.vsk]" ] || fail "--help printed '$help'"
if command -v tmux >/dev/null; then
  tmux=(tmux -u -f /dev/null -L "vesk-shell-program-$$")
  "${tmux[@]}" new-session -d -s run -x 120 -y 40 -c "$(dirname "$exe")" \
    "wine cmd /c 'vesk.exe --help & echo ended-%errorlevel%'; sleep 120"
  screen=''
  for _ in $(seq 150); do
    screen=$("${tmux[@]}" capture-pane -p -J -t run)
    grep -q '^ended-' <<<"$screen" && break
    sleep 0.2
  done
  "${tmux[@]}" kill-server >/dev/null 2>&1
  grep -q '^Usage: vesk \[FILE.vsk\]$' <<<"$screen" && grep -q '^ended-0$' <<<"$screen" &&
    grep -q 'To work without a window, use vesk-cli' <<<"$screen" ||
    fail "vesk.exe --help in a console showed: '$screen'"
  [ "$(wine "$probe" wait 0 2>/dev/null)" = "" ] || fail "--help opened a window"
else
  echo "no tmux: the console case skips"
fi
exit $status
