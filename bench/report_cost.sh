#!/usr/bin/env bash
# Report cost benchmark: ./bench/report_cost.sh BUILD_DIR (run by ./run.sh bench). The Exceptional
# report against openpyxl writing the same sheet, then every report and the review of a 256 MB log.
set -euo pipefail
BUILD=${1:?build folder}
cmake --build "$BUILD" --target pelmar41 sim-log-text >/dev/null
exec /usr/bin/python3 "$(dirname "$0")/report_cost.py" "$BUILD" --large 256
