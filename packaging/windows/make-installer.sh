#!/usr/bin/env bash
# Builds the Windows installer from a Windows build folder with Debian's NSIS:
#   packaging/windows/make-installer.sh BUILD_DIR
# writes BUILD_DIR/vesk-VERSION-setup.exe (the version from the build's CMake
# project) and prints its path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: make-installer.sh BUILD_DIR}" && pwd)

for program in shell/vesk.exe cli/vesk-cli.exe; do
  [ -f "$build/$program" ] || { echo "make-installer: $build/$program is not built" >&2; exit 1; }
done
command -v makensis >/dev/null || { echo "make-installer: makensis is missing (Debian package nsis)" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-installer: no project version in $build/CMakeCache.txt" >&2; exit 1; }

# The programs go in without their debugging sections (a tenth of the size),
# their link time kept (strip would stamp its own into the header).
stage=$build/installer-files
rm -rf "$stage"
mkdir -p "$stage/shell" "$stage/cli"
x86_64-w64-mingw32-strip --preserve-dates -o "$stage/shell/vesk.exe" "$build/shell/vesk.exe"
x86_64-w64-mingw32-strip --preserve-dates -o "$stage/cli/vesk-cli.exe" "$build/cli/vesk-cli.exe"

out=$build/vesk-$version-setup.exe
makensis -V2 -NOCD -DVERSION="$version" -DBUILD="$stage" -DOUTFILE="$out" "$here/vesk.nsi" >&2
echo "$out"
