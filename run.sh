#!/usr/bin/env bash
# Pelmar41: install what is missing, build, and run the demo, the tests or the benchmarks.
#   ./run.sh demo    upload the simulated interlock and write the log, the four reports and its review
#   ./run.sh test    build everything (the fuzzers too) and run every test through ctest
#   ./run.sh tsan    the upload tests under ThreadSanitizer (separate build folder)
#   ./run.sh bench   build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

# libreoffice-calc: Calc with its window shows the reports on the desktop and makes the PDFs
# headless. fonts-wqy-microhei: the full-width colon of the units dialog. libpq-dev: the history's
# statements that carry a client's details go to PostgreSQL through libpq itself. qt6-pdf-dev: the
# visit pack shown and printed by the program itself (no outside PDF viewer or print command).
PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libxlsxwriter-dev libgtest-dev libgmock-dev libbenchmark-dev libzip-dev
  clang libclang-rt-14-dev
  python3 python3-openpyxl
  libqt6sql6-sqlite libqt6sql6-psql postgresql libpq-dev libsqlite3-dev
  fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito poppler-utils
  libreoffice-calc fonts-wqy-microhei libqpdf-dev libssl-dev openssl
  qt6-pdf-dev libqt6pdf6 libqt6pdfwidgets6
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "run.sh: installing ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

JOBS=$(nproc 2>/dev/null || echo 2)

build() { # build DIR [cmake options...]
  local dir=$1; shift
  # A rebuild (another folder, a branch, a clean build) takes its unchanged objects from ccache.
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" \
    >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

# Debian's own python3 reads the .xlsx files in the tests, whatever python3 comes first on PATH.
export PELMAR41_PYTHON=/usr/bin/python3

cmd=${1:-}
case "$cmd" in
  test)
    install_packages
    build "$ROOT/build"
    export QT_QPA_PLATFORM=offscreen
    # A test that fails is run once more, alone, and named: a failure that does not come back
    # is a flaky test to mend, and the second run's output says which.
    if ! ctest --test-dir "$ROOT/build" --output-on-failure -j "$JOBS"; then
      echo "run.sh: running the failed tests once more, alone" >&2
      ctest --test-dir "$ROOT/build" --output-on-failure --rerun-failed
    fi
    ;;
  tsan)
    install_packages
    # The fuzzers have sanitizers of their own and no upload test: not built here.
    build "$ROOT/build-tsan" -DPELMAR41_TSAN=ON -DPELMAR41_FUZZERS=OFF
    export QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
    ctest --test-dir "$ROOT/build-tsan" --output-on-failure -L upload
    ;;
  bench)
    install_packages
    build "$ROOT/build"
    for script in "$ROOT"/bench/*.sh; do [ -x "$script" ] && "$script" "$ROOT/build"; done
    for b in "$ROOT"/build/bin/bench_*; do [ -x "$b" ] && "$b"; done
    ;;
  demo)
    install_packages
    build "$ROOT/build"
    exec "$ROOT/tools/demo.sh" "$ROOT/build"
    ;;
  *)
    echo "usage: ./run.sh demo|test|tsan|bench" >&2
    exit 2
    ;;
esac
