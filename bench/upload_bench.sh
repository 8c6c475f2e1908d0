#!/usr/bin/env bash
# Upload benchmark: ./bench/upload_bench.sh BUILD_DIR (run by ./run.sh bench). Prints the figures.
set -euo pipefail
BUILD=${1:?build folder}
cmake --build "$BUILD" --target interlock-sim pelmar41 upload-gui-bench >/dev/null
exec /usr/bin/python3 "$(dirname "$0")/upload_bench.py" "$BUILD"
