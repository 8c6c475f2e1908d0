#!/usr/bin/env bash
# The demo's log: a year of events of a simulated interlock (seed 41, serial P41A00000012345),
# uploaded headless with `pelmar41 upload --out DIR`. Prints the path of the saved log text.
#   tools/demo_log.sh BUILD DIR
set -euo pipefail
BUILD=${1:?build folder}
OUT=${2:?output folder}
WORK=$(mktemp -d)
SIM_PID=
cleanup() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$OUT"
"$BUILD/bin/interlock-sim" --seed 41 --months 12 --fast --serial P41A00000012345 >"$WORK/port" &
SIM_PID=$!
for _ in $(seq 1 500); do
  [ -s "$WORK/port" ] && break
  sleep 0.01
done
"$BUILD/bin/pelmar41" upload --port "$(head -n 1 "$WORK/port")" --unit mg/L --temp C --out "$OUT" \
  >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
echo "$OUT/P41A00000012345.txt"
