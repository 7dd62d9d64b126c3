#!/usr/bin/env bash
# The built `vesk`, started from its build folder with a scratch home, writes
# its desktop entry with Exec and TryExec naming itself; `vesk --forget-desktop`
# (what `make clean` runs) takes the entry, the mime type and the icons out
# of that home again, keeps the user's own files and needs no display.
#   desktop_files.sh PROGRAM
set -euo pipefail

program=${1:?usage: desktop_files.sh PROGRAM}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
[ -x "$program" ] || { echo "desktop-files: $program is not built" >&2; exit 1; }
work=$(mktemp -d)
vesk_pid=''
cleanup() {
  if [ -n "$vesk_pid" ]; then
    kill "$vesk_pid" 2>/dev/null || true
    wait "$vesk_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "desktop-files: $*" >&2; exit 1; }

home=$work/home
data=$home/.local/share
mkdir -p "$home/runtime" "$data/applications"
chmod 700 "$home/runtime"
scratch=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$home"
         XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime")
# A launcher of the user's own, which neither run may touch.
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n' >"$data/applications/mine.desktop"

"${scratch[@]}" QT_QPA_PLATFORM=offscreen "$program" >"$work/vesk.log" 2>&1 &
vesk_pid=$!
own=(applications/org.orvane.Vesk.desktop mime/packages/vesk.xml
     icons/hicolor/16x16/apps/vesk.xpm icons/hicolor/32x32/apps/vesk.xpm
     icons/hicolor/16x16/mimetypes/application-x-vesk-archive.xpm
     icons/hicolor/32x32/mimetypes/application-x-vesk-archive.xpm
     icons/hicolor/scalable/apps/vesk.svg
     icons/hicolor/scalable/mimetypes/application-x-vesk-archive.svg)
for _ in $(seq 100); do
  [ -f "$data/${own[-1]}" ] && break
  sleep 0.1
done
kill "$vesk_pid"
wait "$vesk_pid" || true
vesk_pid=''
for file in "${own[@]}"; do
  [ -f "$data/$file" ] || fail "the window wrote no $data/$file: $(cat "$work/vesk.log")"
done
entry=$data/applications/org.orvane.Vesk.desktop
grep -qx "Exec=$program --from-desktop %f" "$entry" || fail "$entry: $(cat "$entry")"
grep -qx "TryExec=$program" "$entry" || fail "$entry has no TryExec=$program: $(cat "$entry")"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
fi
echo "the window wrote ${#own[@]} files; the entry's Exec and TryExec name $program"

"${scratch[@]}" "$program" --forget-desktop >"$work/forget.out" 2>"$work/forget.err" ||
  fail "vesk --forget-desktop failed: $(cat "$work/forget.err")"
[ ! -s "$work/forget.err" ] || fail "vesk --forget-desktop said on stderr: $(cat "$work/forget.err")"
expected=$(for file in "${own[@]}"; do echo "vesk: removed $data/$file"; done)
[ "$(sort "$work/forget.out")" = "$(sort <<<"$expected")" ] ||
  fail "vesk --forget-desktop printed: $(cat "$work/forget.out")"
for file in "${own[@]}"; do
  [ ! -e "$data/$file" ] || fail "vesk --forget-desktop left $data/$file"
done
[ "$(cat "$data/applications/mine.desktop")" = "$(printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=mine')" ] ||
  fail "vesk --forget-desktop changed the user's own launcher"
if [ -f "$data/mime/globs2" ] && grep -q vesk "$data/mime/globs2"; then
  fail "the home's mime database still knows the type: $(grep vesk "$data/mime/globs2")"
fi
echo "vesk --forget-desktop removed them, kept the user's launcher"

"${scratch[@]}" "$program" --forget-desktop >"$work/again.out"
[ "$(cat "$work/again.out")" = "vesk: no desktop files written from a build folder in $data" ] ||
  fail "a second vesk --forget-desktop printed: $(cat "$work/again.out")"
echo "a second run finds nothing to remove"
