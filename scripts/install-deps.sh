#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vesk need,
# and only those that are missing. Uses sudo when not run as root.
#
#   scripts/install-deps.sh              the packages of make run and make test
#   scripts/install-deps.sh PACKAGE...   those packages instead (make windows)
set -euo pipefail

packages=(
  cmake make g++ pkg-config libssl-dev
  googletest libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils xdotool imagemagick openbox
  time python3 coreutils openssl
  # the tests' FUSE file system that does not answer (tests/platform/SlowStatfsFs.c)
  libfuse3-dev fuse3
  # recovery data: CRC-32 from zlib, and par2 as the oracle of the recovery tests
  zlib1g-dev par2
  # make package and its checks (packaging/check-package.sh)
  dpkg-dev file desktop-file-utils appstream lintian man-db
)
if [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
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
