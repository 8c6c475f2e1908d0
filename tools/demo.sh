#!/usr/bin/env bash
# The demo: until the upload exists, show the program's command line (and its window with a display).
set -euo pipefail
BUILD=${1:?build folder}
BIN="$BUILD/bin/pelmar41"
"$BIN" --version
"$BIN" --help
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$BIN" &
fi
