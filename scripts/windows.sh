#!/usr/bin/env bash
# Cross-builds the engine, vesk-cli and the window for 64-bit Windows with
# Debian's mingw-w64 into build-windows/ and runs their tests under Wine, in a Wine
# prefix inside the build folder (the user's own ~/.wine and home are never
# touched). Installs mingw-w64, Wine and GoogleTest's sources when they are
# missing (with sudo when not root). Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${WINDOWS_BUILD:-build-windows}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
timings=()
phase_start=$SECONDS
phase_done() {
  timings+=("$1 $((SECONDS - phase_start)) s")
  phase_start=$SECONDS
}

# 1. The cross compiler, zlib for it, Wine and GoogleTest's sources (no gtest is
# packaged for mingw), and an X server for the window's tests (Xvfb); NSIS for
# the installer, and what the smoke tests drive and look at the window with.
bash scripts/install-deps.sh mingw-w64 libz-mingw-w64-dev wine wine64 googletest xvfb \
  nsis xdotool x11-utils imagemagick openbox
phase_done install

# 2. Configure and build: the engine, vesk-cli.exe and the GoogleTest programs.
cmake -S . -B "$BUILD" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$JOBS" -- --no-print-directory
phase_done "configure and build"

# 3. A Wine prefix of the build's own, its home and temporary folder in the
# build too. Wine's server is started first and Wine warmed up once: without
# that the first start inside a test harness hung until its timeout.
root=$(pwd -P)/$BUILD
export WINEPREFIX="$root/wine-prefix"
export HOME="$root/wine-home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export WINEDEBUG=-all
# No Mono or Gecko to offer, no menu entries or file associations written.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX" "$HOME" "$root/wine-temp"
# One X server of the run's own for every Wine program, started before Wine's
# server: the desktop Wine makes at its first start is on it, and the
# window's tests draw there (a display of their own would find no desktop).
xvfb_pid=''
if command -v Xvfb >/dev/null; then
  # An earlier run's number is not this server's.
  rm -f "$root/xvfb-display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$root/xvfb-display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -s "$root/xvfb-display" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$root/xvfb-display")"
fi
trap 'wineserver -k 2>/dev/null || true; [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true' EXIT
# A server of this prefix left by an earlier run goes first; then one that
# stays up for the whole run.
restart_wineserver() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p
}
# wine_step WHAT COMMAND...: one step of making the prefix, tried again once
# with a fresh server when it fails (a first start on a busy machine has
# failed so); a failure says which step and what Wine printed.
# What Wine prints goes to a file, not a pipe: the services it starts keep
# their standard output open for as long as the server runs.
wine_step() {
  local what=$1 attempt log=$root/wine-step.log
  shift
  for attempt in 1 2; do
    if "$@" >"$log" 2>&1; then
      return 0
    fi
    echo "windows.sh: $what failed (attempt $attempt of 2): $(cat "$log")" >&2
    restart_wineserver
  done
  return 1
}
restart_wineserver
wine_step "the first start of Wine" wine cmd /c exit
# The tests' folders are made below a Z:\ path, as a user's files are.
wine_step "naming the temporary folder" winepath -w "$root/wine-temp"
temp=$(head -n 1 "$root/wine-step.log")
for variable in TEMP TMP; do
  wine_step "setting $variable" wine reg add 'HKCU\Environment' /v "$variable" /t REG_SZ /d "$temp" /f
done
# The windows are not handed to a window manager (there is none on the X
# server): else Wine waits two seconds for one at every window that closes.
wine_step "leaving windows unmanaged" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed \
  /t REG_SZ /d N /f
phase_done "Wine prefix"

# 4. The platform, engine and framework tests under Wine (ctest runs them
# through it; the framework's on an X server of their own).
status=0
if ! (cd "$BUILD" && ctest --output-on-failure --timeout 900 -j "$JOBS"); then
  status=1
fi
phase_done "platform, engine and framework tests"

# 5. The CLI's process tests under Wine; with the Linux build beside it (make test
# builds it), each build reads what the other wrote.
cli=(--wine "$BUILD/cli/vesk-cli.exe")
linux_cli=${LINUX_BUILD:-build}/cli/vesk-cli
if [ -x "$linux_cli" ]; then
  cli+=(--linux "$linux_cli")
else
  echo "No Linux build at $linux_cli: the tests between the two builds skip"
fi
if ! timeout 1800 python3 tests/cli/cli_test.py "${cli[@]}" -v; then
  status=1
fi
phase_done "CLI process tests"

# 6. The window driven by keys and clicks (tests/smoke/vesk_wine.sh), then the
# installer, run silently, checked and removed (tests/smoke/installer_wine.sh);
# screenshots of the window and its dialogs in the build's screenshots/.
if ! bash tests/smoke/vesk_wine.sh "$BUILD"; then
  status=1
fi
phase_done "window smoke test"
if setup=$(bash packaging/windows/make-installer.sh "$BUILD"); then
  phase_done installer
  if ! bash tests/smoke/installer_wine.sh "$BUILD" "$setup"; then
    status=1
  fi
  phase_done "installer test"
else
  echo "windows.sh: the installer was not built" >&2
  status=1
fi

wineserver -k 2>/dev/null || true
[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
trap - EXIT
echo "Windows build: ${timings[*]/%/;}"
if [ "$status" -ne 0 ]; then
  echo "Windows tests FAILED" >&2
else
  echo "Windows tests passed"
fi
exit "$status"
