#!/usr/bin/env bash
# Checks the two Debian packages of Vesk with the ecosystem's own tools, as CI
# does:
#   packaging/check-package.sh build-package             (the folder make package fills)
#   packaging/check-package.sh build-package/vesk_VERSION_ARCH.deb
# vesk-cli_VERSION_ARCH.deb is looked for beside vesk_VERSION_ARCH.deb. Their
# fields, files and dependencies (vesk-cli without Qt, vesk on vesk-cli of the
# same version), desktop-file-validate on the desktop entry, appstreamcli on
# the metainfo, lintian on both packages (no error, no warning), then an
# install test: the packages unpacked into a scratch root (dpkg -x), their
# programs run from there on the system's libraries, a description without
# ".vsk" known by its first bytes, and the installed/not-installed rule of the
# window tried with the real program. Last, the packages built once more from
# the same commit in a clone at another path: the same bytes.
set -euo pipefail

given=${1:?usage: check-package.sh BUILD_DIR | PACKAGE.deb}
if [ -d "$given" ]; then
  dir=$given
  window_deb=$(ls -t "$dir"/vesk_*.deb 2>/dev/null | head -n 1 || true)
  [ -n "$window_deb" ] || { echo "check-package: $dir holds no vesk_*.deb (make package makes it)" >&2; exit 1; }
else
  [ -f "$given" ] || { echo "check-package: $given does not exist (make package makes it)" >&2; exit 1; }
  dir=$(dirname "$given")
  window_deb=$given
fi
dir=$(cd "$dir" && pwd)
id=org.orvane.Vesk
version=$(dpkg-deb -f "$window_deb" Version)
arch=$(dpkg-deb -f "$window_deb" Architecture)
cli_deb=$dir/vesk-cli_${version}_${arch}.deb
window_deb=$dir/vesk_${version}_${arch}.deb
source_dir=$(cd "$(dirname "$0")/.." && pwd)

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

step "packages in $dir"
[ -f "$cli_deb" ] || fail "no $cli_deb beside $window_deb"
others=$(cd "$dir" && ls -- *_"${version}_${arch}".deb | grep -vx -e "vesk-cli_${version}_${arch}.deb" \
  -e "vesk_${version}_${arch}.deb" || true)
[ -z "$others" ] || fail "a package that holds what no component names: $others"
for deb in "$cli_deb" "$window_deb"; do
  dpkg-deb -f "$deb" Package Version Architecture Installed-Size Depends
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
done
[ "$(dpkg-deb -f "$cli_deb" Package)" = vesk-cli ] || fail "$cli_deb is not the package vesk-cli"
[ "$(dpkg-deb -f "$window_deb" Package)" = vesk ] || fail "$window_deb is not the package vesk"
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
window_depends=$(dpkg-deb -f "$window_deb" Depends)
grep -q 'libssl3' <<<"$cli_depends" || fail "vesk-cli's Depends names no libssl3: $cli_depends"
! grep -qi 'qt' <<<"$cli_depends" || fail "vesk-cli depends on Qt: $cli_depends"
grep -q 'libqt6widgets6' <<<"$window_depends" || fail "vesk's Depends names no Qt runtime: $window_depends"
grep -qE "(^|, )vesk-cli \(= ${version//./\\.}\)(,|$)" <<<"$window_depends" ||
  fail "vesk does not depend on vesk-cli (= $version): $window_depends"
! grep -q -- '-dev\b' <<<"$cli_depends, $window_depends" || fail "a Depends names a development package"

# Every file of each package, and nothing else (directories aside).
cli_files=(
  usr/bin/vesk-cli
  usr/share/man/man1/vesk-cli.1.gz
  usr/share/bash-completion/completions/vesk-cli
  usr/share/doc/vesk-cli/copyright usr/share/doc/vesk-cli/changelog.gz
)
window_files=(
  usr/bin/vesk
  usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml
  usr/share/mime/packages/vesk.xml
  usr/share/man/man1/vesk.1.gz
  usr/share/doc/vesk/copyright usr/share/doc/vesk/changelog.gz
  usr/share/icons/hicolor/scalable/apps/vesk.svg
  usr/share/icons/hicolor/scalable/mimetypes/application-x-vesk-archive.svg
)
for size in 16 32; do
  for format in png xpm; do
    window_files+=(usr/share/icons/hicolor/${size}x${size}/apps/vesk.$format
                   usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-vesk-archive.$format)
  done
done
files_of() { # DEB: its files, without the leading "./"
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort
}
for package in cli window; do
  deb_var=${package}_deb
  list_var=${package}_files[@]
  expected_list=$(printf '%s\n' "${!list_var}" | sort)
  actual_list=$(files_of "${!deb_var}")
  [ "$actual_list" = "$expected_list" ] ||
    fail "$(basename "${!deb_var}") holds other files than it must:
$(diff <(echo "$expected_list") <(echo "$actual_list") | grep '^[<>]' || true)"
done
# Exactly one package owns each file: the two install side by side.
dpkg -x "$cli_deb" "$root"
dpkg -x "$window_deb" "$root"
for program in vesk vesk-cli; do
  file "$root/usr/bin/$program" | grep -q ', stripped' || fail "/usr/bin/$program is not stripped"
done
! ldd "$root/usr/bin/vesk-cli" | grep -qi 'libQt' || fail "vesk-cli links Qt: $(ldd "$root/usr/bin/vesk-cli")"
echo "vesk-cli holds its ${#cli_files[@]} files and needs no Qt; vesk holds its ${#window_files[@]}" \
  "and depends on vesk-cli (= $version); both programs stripped"

step "desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
echo "ok"

step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"

step "lintian"
lintian --display-info --fail-on error,warning "$cli_deb" "$window_deb"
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

step "a description without .vsk, known by its first bytes (gio, the package's mime type)"
# What the package's trigger does on a real system, in the scratch root.
XDG_DATA_DIRS="$root/usr/share:/usr/share" update-mime-database "$root/usr/share/mime"
cp "$work/trip/disk/photos.vsk" "$work/trip/binary-description"
printf 'TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=3\r\nphotos.tar\r\n\r\n' >"$work/trip/text-description"
for description in binary-description text-description; do
  type=$(env XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_DATA_HOME="$work/no-data" \
    gio info -a standard::content-type "$work/trip/$description" | sed -n 's/^ *standard::content-type: //p')
  [ "$type" = application/x-vesk-archive ] || fail "gio info $description: $type"
  echo "$description: $type"
done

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
grep -qx "TryExec=$root/usr/bin/vesk" "$entry" || fail "$entry has no TryExec=$root/usr/bin/vesk"
desktop-file-validate "$entry"
echo "wrote $entry, starting $root/usr/bin/vesk"

step "installed: vesk in /usr/bin beside /usr/share/applications/$id.desktop"
installed_window() {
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
}
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "skipped: needs root to show the package's /usr/bin and applications in a mount namespace"
else
  installed_window
fi

step "reproducible: the same commit built again in a clone at another path"
if ! git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
  fail "$source_dir is no git clone with a commit: the second copy is built from the last commit"
fi
if ! git -C "$source_dir" diff --quiet HEAD --; then
  fail "$source_dir differs from its last commit: commit first (the second copy is built from the commit, the first from the work tree)"
fi
untracked=$(git -C "$source_dir" ls-files --others --exclude-standard)
if [ -n "$untracked" ]; then
  echo "note: files git does not track are not in the second copy: $(echo $untracked)"
fi
case "$dir/" in
  "$source_dir"/*) ;;
  *) fail "$dir is not inside $source_dir: the packages are only the same when built inside their source folder" ;;
esac
# Built from the last commit, every file carries its time.
commit_time=$(git -C "$source_dir" log -1 --format=%ct)
for deb in "$cli_deb" "$window_deb"; do
  times=$(dpkg-deb --fsys-tarfile "$deb" | tar --full-time --utc -tv | awk '{ print $4 " " $5 }' | sort -u)
  [ "$times" = "$(date -u -d "@$commit_time" '+%F %T')" ] ||
    fail "$(basename "$deb") was not built from the last commit (its files carry $(echo $times)," \
      "the commit $(date -u -d "@$commit_time" '+%F %T')): run make package again"
done
clone=$work/another/path/vesk
git clone -q --no-local "$source_dir" "$clone"
second=$clone/${dir#"$source_dir"/}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)} bash "$clone/scripts/build-package.sh" "$second" >"$work/second-build.log" 2>&1 ||
  fail "the second build failed: $(tail -n 20 "$work/second-build.log")"
for deb in "$cli_deb" "$window_deb"; do
  again=$second/$(basename "$deb")
  if ! cmp -s "$deb" "$again"; then
    mkdir -p "$work/diff/a" "$work/diff/b"
    dpkg-deb -R "$deb" "$work/diff/a/$(basename "$deb")"
    dpkg-deb -R "$again" "$work/diff/b/$(basename "$deb")"
    fail "$(basename "$deb") differs when built at $clone:
$(diff <(dpkg-deb --fsys-tarfile "$deb" | tar --full-time -tv) \
       <(dpkg-deb --fsys-tarfile "$again" | tar --full-time -tv) || true)
$(diff -rq "$work/diff/a" "$work/diff/b" || true)"
  fi
  echo "$(basename "$deb"): the same $(stat -c %s "$deb") bytes from $second"
done
