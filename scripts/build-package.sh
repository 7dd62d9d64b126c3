#!/usr/bin/env bash
# Builds the two Debian packages, vesk-cli and vesk, into a build folder of
# their own (CPack, cmake/Packaging.cmake): for /usr, with Debian's compiler and
# linker flags (dpkg-buildflags, all hardening on), only what they hold.
#
#   scripts/build-package.sh [BUILD_DIR]     (default build-package; JOBS=N)
#
# The same commit gives the same bytes wherever it is built: the time of its
# last commit is SOURCE_DATE_EPOCH (every file's time in the packages), the
# source folder's path is mapped to "." in what the compiler writes, and the
# manual pages and changelogs are compressed without a name or a time.
# packaging/check-package.sh builds a second copy to show it.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-package}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cd "$source_dir"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || true)
  if [ -z "$SOURCE_DATE_EPOCH" ]; then
    echo "build-package: $source_dir is not a git clone with a commit; set SOURCE_DATE_EPOCH" \
      "to the time the packages are to carry (seconds since 1970)" >&2
    exit 1
  fi
fi
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Qt's tools and the icon tool write no locale's text into the build.
export LC_ALL=C.UTF-8 TZ=UTC
prefix_map="-ffile-prefix-map=$source_dir=."
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) $prefix_map" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$jobs" --target vesk_package_contents -- --no-print-directory
(cd "$build" && cpack -G DEB)
