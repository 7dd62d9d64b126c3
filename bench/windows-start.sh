#!/usr/bin/env bash
# The Windows window's start under Wine: vesk.exe against bench/
# SamePartsWin32Window (a plain Windows API window with the same menus,
# toolbar, list and status bar, built with the same compiler, options and
# manifest), from CreateProcess to the window "Untitled - Vesk" shown (under
# Wine: to ShowWindow, the first paint not counted), timed by
# bench/WindowStartTimer inside one Wine process, Wine's server already running.
#
#   bench/windows-start.sh WINDOWS_BUILD_DIR     (make bench, when a Windows build is there)
#
# Environment: BENCH_WINDOWS_ROUNDS (default 21). Both programs are timed as
# the installer ships them: stripped of their debugging sections. Every round
# starts each once, the order swapped each round; the first start of each is
# a warm-up and not counted. Runs in the build's own Wine prefix and home
# (made by scripts/windows.sh, else made here) on a private Xvfb, with the
# settings left by earlier runs removed first: the warm-up start writes the
# defaults, which every counted start reads (each is ended, not closed, so
# none writes them again). Goal: the median of the per-round ratios <= 1.10.
set -euo pipefail
export LC_ALL=C
die() {
  echo "bench: $*" >&2
  exit 1
}
build=$(cd "${1:?usage: bench/windows-start.sh WINDOWS_BUILD_DIR}" && pwd -P)
rounds=${BENCH_WINDOWS_ROUNDS:-21}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || die "BENCH_WINDOWS_ROUNDS must be a positive whole number, not '$rounds'"
vesk=$build/shell/vesk.exe
yard=$build/bench/vesk-bench-win32-window.exe
timer=$build/bench/vesk-window-start.exe
for f in "$vesk" "$yard" "$timer"; do
  [ -f "$f" ] || die "$f is not built (make windows)"
done
for tool in wine wineserver winepath Xvfb x86_64-w64-mingw32-strip; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done

work=$build/bench-windows
rm -rf "$work"
mkdir -p "$work"
x86_64-w64-mingw32-strip --preserve-dates -o "$work/vesk.exe" "$vesk"
x86_64-w64-mingw32-strip --preserve-dates -o "$work/same-parts.exe" "$yard"

export WINEPREFIX=$build/wine-prefix HOME=$build/wine-home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX" "$HOME"
xvfb_pid=''
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || die "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
# A server of this prefix left by an earlier run goes first; then one that
# stays up for the whole run, warmed by a first start.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p
wine cmd /c exit >/dev/null 2>&1 || die "Wine does not start in $WINEPREFIX"
wine reg delete 'HKCU\Software\Orvane Software' /f >/dev/null 2>&1 || true
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null | tr -d '\r')
[ -z "$appdata" ] || rm -rf "$appdata/Orvane Software"

echo "== the Windows window's start under Wine ($(wine --version)), $rounds rounds =="
wine "$(winepath -w "$timer")" $((rounds + 1)) "$(winepath -w "$work/vesk.exe")" \
  "$(winepath -w "$work/same-parts.exe")" 2>"$work/timer.log" | tr -d '\r' >"$work/times" ||
  die "the starts could not be timed: $(tail -n 3 "$work/timer.log")"
tail -n +2 "$work/times" | awk '
  function median(a, n,    i, j, t) {
      for (i = 2; i <= n; i++)
          for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  NF != 2 || $2 <= 0 { print "bench: unreadable times: " $0 > "/dev/stderr"; exit 1 }
  {
      n++; v[n] = $1; r[n] = $2; q[n] = $1 / $2
      if (n == 1 || q[n] < qmin) qmin = q[n]
      if (n == 1 || q[n] > qmax) qmax = q[n]
      if (n == 1 || $2 < rmin) rmin = $2
      if (n == 1 || $2 > rmax) rmax = $2
      vs = vs sprintf(" %.0f", $1 / 1000); rs = rs sprintf(" %.0f", $2 / 1000)
  }
  END {
      vm = median(v, n); rm = median(r, n); qm = median(q, n)
      printf "%-26s %8s %8s   %-24s %-13s %-22s %s\n", "", "vesk ms", "ref ms", "ratio median (min..max)", "ref spread", "against", "goal"
      printf "%-26s %8.1f %8.1f   %-24s %-13s %-22s goal <= 1.10: %s\n", "start to window shown", vm / 1000, rm / 1000,
          sprintf("%.3f (%.3f..%.3f)", qm, qmin, qmax), sprintf("%.2f..%.2f", rmin / rm, rmax / rm),
          "same-parts Win32 window", (qm <= 1.10 ? "met" : "not met")
      printf "  vesk.exe   rounds (ms):%s\n  same-parts rounds (ms):%s\n", vs, rs
  }'
