#!/usr/bin/env bash
# Checks a Debian package of Vesk with the ecosystem's own tools, as CI does:
#   packaging/check-package.sh build-package/vesk_VERSION_ARCH.deb
# desktop-file-validate on the desktop entry, appstreamcli on the metainfo,
# lintian on the package (no error, no warning), then an install test: the
# package unpacked into a scratch root (dpkg -x), its programs run from there
# on the system's Qt, and the installed/not-installed rule of the window
# tried with the real program.
set -euo pipefail

deb=${1:?usage: check-package.sh PACKAGE.deb}
[ -f "$deb" ] || { echo "check-package: $deb does not exist (make package makes it)" >&2; exit 1; }
id=org.orvane.Vesk
version=$(dpkg-deb -f "$deb" Version)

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
root=$work/root
step() { echo "== $*"; }
fail() { echo "check-package: $*" >&2; exit 1; }

step "package $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends names no Qt runtime: $depends"
! grep -q -- '-dev\b' <<<"$depends" || fail "Depends names a development package: $depends"
dpkg -x "$deb" "$root"
expected=(
  usr/bin/vesk usr/bin/vesk-cli
  usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml
  usr/share/mime/packages/vesk.xml
  usr/share/man/man1/vesk.1.gz usr/share/man/man1/vesk-cli.1.gz
  usr/share/doc/vesk/copyright usr/share/doc/vesk/changelog.gz
)
for size in 16 32 48 64 128; do
  expected+=(usr/share/icons/hicolor/${size}x${size}/apps/vesk.png
             usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-vesk-archive.png)
done
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "the package holds no /$path"
done
for program in vesk vesk-cli; do
  file "$root/usr/bin/$program" | grep -q ', stripped' || fail "/usr/bin/$program is not stripped"
done
echo "holds the ${#expected[@]} files it must, both programs stripped"

step "desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
echo "ok"

step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"

step "lintian"
lintian --display-info --fail-on error,warning "$deb"
echo "no error, no warning"

step "installed programs from the scratch root"
unset LD_LIBRARY_PATH
cli=$root/usr/bin/vesk-cli
[ "$("$cli" --version)" = "Vesk Version $version" ] || fail "vesk-cli --version: $("$cli" --version)"
[ "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/vesk" --version)" = "Vesk Version $version" ] ||
  fail "vesk --version: $(QT_QPA_PLATFORM=offscreen "$root/usr/bin/vesk" --version)"
echo "vesk-cli --version and vesk --version: Vesk Version $version"

mkdir "$work/trip" "$work/trip/disk"
head -c 3500000 /dev/urandom >"$work/trip/photos.tar"
(cd "$work/trip" && "$cli" pack photos.tar -o disk/ -q &&
  "$cli" list disk/photos.vsk >list.txt &&
  "$cli" unpack disk/photos.vsk -o restored.tar -q --no-prompt)
for piece in photos.vsk photos.001 photos.002 photos.003; do
  [ -f "$work/trip/disk/$piece" ] || fail "pack wrote no $piece: $(ls "$work/trip/disk")"
done
[ ! -e "$work/trip/disk/photos.004" ] || fail "pack wrote a fourth piece of 3,500,000 bytes"
cmp "$work/trip/photos.tar" "$work/trip/restored.tar"
echo "pack, list, unpack: 3 pieces, the file back byte for byte"

# The window for 3 seconds, offscreen, with a home of its own; then SIGTERM.
run_window() { # HOME_DIR COMMAND...
  local home=$1
  shift
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/runtime" "$@" >"$home/vesk.log" 2>&1 &
  vesk_pid=$!
  sleep 3
  kill -0 "$vesk_pid" 2>/dev/null || fail "vesk ended early: $(tail -n 3 "$home/vesk.log")"
  kill "$vesk_pid"
  wait "$vesk_pid" || true
  vesk_pid=''
}

step "not installed: vesk from the scratch root writes its desktop files"
home=$work/home-scratch
run_window "$home" "$root/usr/bin/vesk"
entry=$home/.local/share/applications/$id.desktop
grep -qx "Exec=$root/usr/bin/vesk --from-desktop %f" "$entry" || fail "$entry: $(cat "$entry" 2>&1)"
grep -qx 'X-Vesk-Written-By=vesk' "$entry" || fail "$entry carries no X-Vesk-Written-By=vesk"
desktop-file-validate "$entry"
echo "wrote $entry, starting $root/usr/bin/vesk"

step "installed: vesk in /usr/bin beside /usr/share/applications/$id.desktop"
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "skipped: needs root to show the package's /usr/bin and applications in a mount namespace"
  exit 0
fi
# Copies written from a build folder earlier, and a file of the user's own.
data=$work/home-installed/.local/share
mkdir -p "$data/applications" "$data/mime/packages"
cp "$entry" "$data/applications/$id.desktop"
cp "$home/.local/share/mime/packages/vesk.xml" "$data/mime/packages/vesk.xml"
printf '[Desktop Entry]\nType=Application\nName=My Vesk\nExec=vesk\n' >"$data/applications/vesk.desktop"
# Only this namespace sees the package's files at /usr/bin and
# /usr/share/applications; the host's stay as they are.
run_window "$work/home-installed" unshare --mount --propagation private sh -c '
  mount --bind "$1/usr/share/applications" /usr/share/applications &&
  mount --bind "$1/usr/bin" /usr/bin && exec /usr/bin/vesk' sh "$root"
for removed in applications/$id.desktop mime/packages/vesk.xml; do
  [ ! -e "$data/$removed" ] || fail "the installed vesk left $data/$removed"
done
[ "$(cat "$data/applications/vesk.desktop")" = "$(printf '[Desktop Entry]\nType=Application\nName=My Vesk\nExec=vesk')" ] ||
  fail "the installed vesk changed the user's own vesk.desktop"
[ -z "$(find "$data" -newer "$data/applications/vesk.desktop" -type f)" ] ||
  fail "the installed vesk wrote: $(find "$data" -newer "$data/applications/vesk.desktop" -type f)"
echo "removed the two copies marked X-Vesk-Written-By=vesk, kept the user's own file, wrote none"
