#!/usr/bin/env bash
# The README's pictures: the first page of each report of the demo log, as LibreOffice prints it,
# rendered with poppler's pdftoppm (80 dpi); and the main window and the review window over that
# log, with the titles the program gives them.
#   tools/readme_pictures.sh BUILD
set -euo pipefail
BUILD=${1:?build folder}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
LOG=$("$ROOT/tools/demo_log.sh" "$BUILD" "$WORK/log")
"$BUILD/bin/pelmar41" report all --log "$LOG" --out "$WORK/pdf" --pdf >/dev/null
for report in exceptional compliance monthly cumulative; do
  pdf=$(ls "$WORK/pdf"/*-"$report"-*.pdf)
  pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$pdf" "$ROOT/docs/report-$report"
  echo "$ROOT/docs/report-$report.png"
done

# The windows over the same log, offscreen.
"$BUILD/bin/review_screenshots" "$LOG" "$ROOT/docs"
