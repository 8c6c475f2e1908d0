#!/usr/bin/env bash
# Prints one checksum line per output of the headless demo (the log, the archive, what upload,
# report and review print, the CSV, every part of the four workbooks with their times left out), so
# that two builds can be compared:  tools/demo_fingerprint.sh build >a; ...; diff a b
set -euo pipefail
BUILD=${1:?build folder}
BIN="$BUILD/bin/pelmar41"
WORK=$(mktemp -d)
source "$(dirname "$0")/sim_port.sh"
cleanup() {
  stop_sims
  rm -rf "$WORK"
}
trap cleanup EXIT
OUT="$WORK/out"
mkdir -p "$OUT"
start_sim --seed 41 --months 12 --fast --serial P41A00000012345
"$BIN" upload --port "$PORT" --unit mg/L --temp C --out "$OUT" 2>&1 | sed "s#$WORK#WORK#g; s#$PORT#PORT#g; s#[0-9.]\+ s\b#N s#g; s#[0-9.]\+ bytes/s#N bytes/s#g; s#-[0-9]\{8\}-[0-9]\{6\}\.ch#-TIME.ch#g" >"$WORK/upload.stdout"
LOG_FILE="$OUT/P41A00000012345.txt"
"$BIN" report all --log "$LOG_FILE" --out "$OUT" 2>&1 | sed "s#$WORK#WORK#g" >"$WORK/report.stdout"
"$BIN" review --log "$LOG_FILE" --charts "$OUT/review" --csv "$OUT/events.csv" 2>&1 | sed "s#$WORK#WORK#g" >"$WORK/review.stdout"
cd "$WORK"
for f in upload.stdout report.stdout review.stdout out/P41A00000012345.txt out/events.csv out/P41A00000012345/*.ch; do
  echo "$(sha256sum <"$f" | cut -c1-16) ${f#out/}" | sed 's#/[^/ ]*\.ch$#/ARCHIVE.ch#'
done
for x in out/*.xlsx; do
  mkdir -p "x/$x"
  (cd "x/$x" && unzip -q "$WORK/$x")
  (cd "x/$x" && find . -type f ! -name core.xml | sort | while read -r part; do
    echo "$(sha256sum <"$part" | cut -c1-16) ${x#out/}:${part#./}"
  done)
done
