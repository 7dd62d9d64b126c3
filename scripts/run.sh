#!/usr/bin/env bash
# Starts the built program: the window when there is one, else says what is built.
set -euo pipefail
build=${1:-build}
if [ -x "$build/shell/vesk" ]; then
  exec "$build/shell/vesk" "${@:2}"
fi
echo "The window is not built yet. Built programs:"
find "$build" -maxdepth 3 -type f -executable -name 'vesk*' | sort
