#!/usr/bin/env bash
# Installs the Debian packages a make target needs, and only those that are
# missing. Uses sudo when not run as root.
#
#   scripts/install-deps.sh run       building vesk and vesk-cli, running them (make run)
#   scripts/install-deps.sh test      that and what the tests use (make test, make build,
#                                     make test-sanitize, make test-tsan)
#   scripts/install-deps.sh fuzz      that and clang with libFuzzer (make fuzz)
#   scripts/install-deps.sh package   that and Debian's packaging tools (make package and
#                                     packaging/check-package.sh)
#   scripts/install-deps.sh --list GROUP...   print the packages of the groups, one a line
#   scripts/install-deps.sh PACKAGE...        any other word is a package name (make windows)
set -euo pipefail

# What building vesk and vesk-cli needs, and running the window from its build folder.
run=(cmake make g++ pkg-config libssl-dev zlib1g-dev qt6-base-dev qt6-base-dev-tools
     libgl1-mesa-dev)
# The tests: GoogleTest, the window under a real X server, the CLI's process
# tests, the FUSE file system that does not answer (tests/platform/SlowStatfsFs.c),
# par2 as the oracle of the recovery tests, the desktop and mime tools the
# desktop files are checked with.
test=("${run[@]}" googletest libgtest-dev libgmock-dev
      xvfb xauth x11-utils xdotool imagemagick openbox
      time python3 coreutils openssl libfuse3-dev fuse3 par2
      desktop-file-utils shared-mime-info libglib2.0-bin)
fuzz=("${run[@]}" clang libclang-rt-14-dev)
# make package (the time of the last commit from git) and its checks.
package=("${run[@]}" git dpkg-dev file desktop-file-utils appstream lintian man-db
         shared-mime-info libglib2.0-bin)

packages=()
list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
[ $# -gt 0 ] || set -- test
for word in "$@"; do
  case "$word" in
    run) packages+=("${run[@]}") ;;
    test) packages+=("${test[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    package) packages+=("${package[@]}") ;;
    *) packages+=("$word") ;;
  esac
done
if [ "$list" = 1 ]; then
  printf '%s\n' "${packages[@]}" | awk '!seen[$0]++'
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
