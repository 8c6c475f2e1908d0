#!/usr/bin/env bash
# The demo's log: a year of events of a simulated interlock (seed 41, serial P41A00000012345),
# uploaded headless with `pelmar41 upload --out DIR`. Prints the path of the saved log text.
#   tools/demo_log.sh BUILD DIR
set -euo pipefail
BUILD=${1:?build folder}
OUT=${2:?output folder}
WORK=$(mktemp -d)
source "$(dirname "$0")/sim_port.sh"
cleanup() {
  stop_sims
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$OUT"
start_sim --seed 41 --months 12 --fast --serial P41A00000012345
"$BUILD/bin/pelmar41" upload --port "$PORT" --unit mg/L --temp C --out "$OUT" \
  >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
echo "$OUT/P41A00000012345.txt"
