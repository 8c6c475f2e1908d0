#!/usr/bin/env bash
# The README's pictures: the first page of each report of the demo log, as LibreOffice prints it,
# rendered with poppler's pdftoppm (80 dpi); the cover sheet of a service visit's pack of the demo
# interlock (its last two months) and that pack in the program's own viewer; and the main window
# and the review window over that log, with the titles the program gives them.
#   tools/readme_pictures.sh BUILD
set -euo pipefail
BUILD=${1:?build folder}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
source "$(dirname "$0")/sim_port.sh"
cleanup() {
  stop_sims
  rm -rf "$WORK"
}
trap cleanup EXIT
LOG=$("$ROOT/tools/demo_log.sh" "$BUILD" "$WORK/log")
"$BUILD/bin/pelmar41" report all --log "$LOG" --out "$WORK/pdf" --pdf >/dev/null
for report in exceptional compliance monthly cumulative; do
  pdf=$(ls "$WORK/pdf"/*-"$report"-*.pdf)
  pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$pdf" "$ROOT/docs/report-$report"
  echo "$ROOT/docs/report-$report.png"
done

# A service visit of the demo interlock over its last two months: the pack's first page.
start_sim --seed 41 --months 12 --fast --serial P41A00000012345
PACK=$("$BUILD/bin/pelmar41" visit --port "$PORT" --unit mg/L --temp C \
  --out "$WORK/visit" --since 2025-11-01 2>"$WORK/visit-err") || { cat "$WORK/visit-err" >&2; exit 1; }
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$PACK/visit.pdf" "$ROOT/docs/visit-cover"
echo "$ROOT/docs/visit-cover.png"
# The same pack in the program's own viewer.
"$BUILD/bin/pack_viewer_screenshot" "$PACK/visit.pdf" "$ROOT/docs/pack-viewer.png"

# The windows over the same log, offscreen.
"$BUILD/bin/review_screenshots" "$LOG" "$ROOT/docs"
