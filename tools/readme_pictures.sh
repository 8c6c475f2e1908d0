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

# A second visit after the device's memory was altered: a Lockout removed and a Test fail
# rewritten as a passed test. Its cover names both records, old and new side by side.
python3 - "$WORK/before.txt" "$WORK/after.txt" <<'PY'
import random, sys
random.seed(28)
header = "C INTERLOCK S/N: P41A00000012345"
codes = ["PT"] * 8 + ["TF", "RF", "LO", "NP", "RH"]
lines = []
for month, days in ((1, 31), (2, 28), (3, 31)):
    for day in range(1, days + 1):
        for hour in sorted(random.sample(range(6, 23), 3)):
            code = random.choice(codes)
            reading = random.randint(2000, 9000) if code in ("TF", "RF") else random.randint(0, 90)
            lines.append("Z2025-%02d-%02d %02d:%02d:%02d %s  0.%04d+%04.1f" % (
                month, day, hour, random.randint(0, 59), random.randint(0, 59), code, reading,
                random.uniform(12, 30)))
before = [l for l in lines if l[1:8] < "2025-03"]
after = list(lines)
lockout = next(i for i, l in enumerate(after) if l[21:23] == "LO" and l[1:8] == "2025-02")
del after[lockout]
fail = next(i for i, l in enumerate(after) if l[21:23] == "TF" and l[1:8] == "2025-02")
after[fail] = after[fail][:21] + "PT  0.0010" + after[fail][31:]
for path, chosen in ((sys.argv[1], before), (sys.argv[2], after)):
    with open(path, "w") as out:
        out.write("\n".join([header] + chosen) + "\n")
PY
for records in before after; do
  start_sim --fast --records "$WORK/$records.txt"
  PACK=$("$BUILD/bin/pelmar41" visit --port "$PORT" --unit % --temp C --out "$WORK/altered" \
    2>"$WORK/visit-err") || { cat "$WORK/visit-err" >&2; exit 1; }
done
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$PACK/visit.pdf" "$ROOT/docs/visit-cover-differences"
echo "$ROOT/docs/visit-cover-differences.png"

# The windows over the same log, offscreen.
"$BUILD/bin/review_screenshots" "$LOG" "$ROOT/docs"
