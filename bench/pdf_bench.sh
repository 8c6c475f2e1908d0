#!/usr/bin/env bash
# PDF benchmark: ./bench/pdf_bench.sh BUILD_DIR (run by ./run.sh bench). The four reports of the
# demo log converted to PDF by LibreOffice in one run (`pelmar41 report all --pdf`; goal: under
# 6 s), against four separate conversions (`pelmar41 report KIND --out FILE.pdf`), each timed
# three times; prints the best and the median.
set -euo pipefail
BUILD=${1:?build folder}
cmake --build "$BUILD" --target interlock-sim pelmar41 pelmar41_templates >/dev/null
BIN="$BUILD/bin/pelmar41"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
LOG=$("$(dirname "$0")/../tools/demo_log.sh" "$BUILD" "$WORK/log")

# Prints the seconds the command took.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  /usr/bin/python3 -c "print(f'{$end - $start:.2f}')"
}

one_run() {
  rm -rf "$WORK/one"
  "$BIN" report all --log "$LOG" --out "$WORK/one" --pdf
}

separate_runs() {
  rm -rf "$WORK/four" && mkdir -p "$WORK/four"
  for report in exceptional compliance monthly cumulative; do
    "$BIN" report "$report" --log "$LOG" --out "$WORK/four/$report.pdf"
  done
}

summary() { # best and median of the three times
  printf '%s\n' "$@" | sort -n | awk '{t[NR]=$1} END {printf "best %.2f s, median %.2f s", t[1], t[2]}'
}

one=() four=()
for _ in 1 2 3; do
  one+=("$(seconds one_run)")
  four+=("$(seconds separate_runs)")
done
echo "PDF of the four demo reports (LibreOffice, private profile; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)):"
echo "  one run (report all --pdf):        $(summary "${one[@]}")   goal: under 6 s"
echo "  four separate conversions:         $(summary "${four[@]}")"
