#!/usr/bin/env bash
# The README's pictures of the reports: the first page of each PDF of the demo log, as
# LibreOffice prints it, rendered with poppler's pdftoppm (80 dpi).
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
