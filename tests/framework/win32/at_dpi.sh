#!/bin/bash
# at_dpi.sh WINE DPI PROGRAM ARGS...: runs a test program under Wine at
# another scale, in a Wine prefix of its own: a copy of the run's prefix with
# its LogPixels set, so that the run's other programs stay at 96 DPI. The
# program hears of the scale it is to see through VESK_TEST_DPI.
set -eu
wine=$1 dpi=$2 program=$3
shift 3
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "at_dpi.sh: no Wine prefix of the run's own (scripts/windows.sh makes it);" \
       "the user's own is never used" >&2
  exit 77
fi
prefix="$WINEPREFIX-$dpi-dpi"
rm -rf "$prefix"
cp -a "$WINEPREFIX" "$prefix"
export WINEPREFIX="$prefix"
# The copy has a Wine server of its own: ended, and the copy removed, after.
trap 'wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
  >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; exit 1; }
rm -f "$prefix.log"
VESK_TEST_DPI=$dpi "$wine" "$program" "$@"
