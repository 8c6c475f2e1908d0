#!/usr/bin/env bash
# The demo: a simulated interlock with a year of events is uploaded headless with
# `pelmar41 upload --out`; the log text, the archive, the four reports and the review (its charts and
# event table) land in demo-output/, then a service visit of the same interlock makes its pack. With
# a display, the window then opens with a second simulated interlock configured, so that Com > Upload
# works at once.
set -euo pipefail
BUILD=${1:?build folder}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN="$BUILD/bin/pelmar41"
OUT="$ROOT/demo-output"
"$BIN" --version
"$BIN" --help

WORK=$(mktemp -d)
source "$ROOT/tools/sim_port.sh"
cleanup() {
  stop_sims
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$OUT"
echo
echo "== A year of interlock events, uploaded without a window"
start_sim --seed 41 --months 12 --fast --serial P41A00000012345
"$BIN" upload --port "$PORT" --unit mg/L --temp C --out "$OUT" >"$WORK/log.txt"
LOG_FILE="$OUT/P41A00000012345.txt"
ARCHIVE=$(ls -t "$OUT"/P41A00000012345/*.ch | head -n 1)
echo "log text: $LOG_FILE ($(grep -c '^Z' "$LOG_FILE") event lines)"
echo "archive:  $ARCHIVE"
echo "first lines:"
head -n 5 "$LOG_FILE"
export LOG_FILE ARCHIVE

echo
echo "== The four reports of that upload (the month reports for its last month)"
"$BIN" report all --log "$LOG_FILE" --out "$OUT"
if command -v soffice >/dev/null; then
  echo "== ... and as PDF (LibreOffice)"
  "$BIN" report all --log "$LOG_FILE" --out "$OUT" --pdf
fi

echo
echo "== The review of that upload: events by type, months, integrity findings; its charts"
"$BIN" review --log "$LOG_FILE" --charts "$OUT/review" --csv "$OUT/P41A00000012345-events.csv"

echo
echo "== A service visit of that interlock: the upload compared with the last one, and the pack of"
echo "   its last two months (--since) for the authority"
start_sim --seed 41 --months 12 --fast --serial P41A00000012345
VISIT_OPTIONS=(--since 2025-11-01)
command -v soffice >/dev/null || VISIT_OPTIONS+=(--no-pdf)
PACK=$("$BIN" visit --port "$PORT" --unit mg/L --temp C --out "$OUT" "${VISIT_OPTIONS[@]}")
echo "pack: $PACK"
ls "$PACK"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "== The window: choose Com > Upload; the simulated interlock answers at the line rate"
  start_sim --seed 42 --months 6
  PELMAR41_PORTS="$PORT" PELMAR41_DATA_DIR="$OUT" "$BIN"
fi
