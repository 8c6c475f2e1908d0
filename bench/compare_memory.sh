#!/usr/bin/env bash
# The comparison's memory: `pelmar41 history compare` of two logs of a million records each (the
# second one record short in its old part, and grown by a thousand), against `diff` of the same
# two files, side by side in one run: the peak resident memory (GNU time's %M) and the time of
# each, and their ratio. ./bench/compare_memory.sh BUILD_DIR [RECORDS]
set -euo pipefail
BUILD=${1:?build folder}
RECORDS=${2:-1000000}
cmake --build "$BUILD" --target pelmar41 sim-log-text >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bin/sim-log-text" --count "$RECORDS" --out "$WORK/previous.txt"
"$BUILD/bin/sim-log-text" --count $((RECORDS + 1000)) --out "$WORK/grown.txt"
# A record of the old part gone from the device.
awk -v gone=$((RECORDS / 2)) '!(/^Z/ && ++n == gone)' "$WORK/grown.txt" >"$WORK/current.txt"

# Each command in a process of its own, its peak resident memory from wait4's rusage.
PELMAR41_DATA_DIR="$WORK" /usr/bin/python3 - "$BUILD" "$WORK" "$RECORDS" <<'PY'
import os, resource, subprocess, sys, time
build, work, records = sys.argv[1:4]
logs = [os.path.join(work, "previous.txt"), os.path.join(work, "current.txt")]
def run(argv):
    start = time.monotonic()
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    return usage.ru_maxrss / 1024, time.monotonic() - start
diff = run(["diff"] + logs)
ours = run([os.path.join(build, "bin", "pelmar41"), "history", "compare"] + logs)
sizes = " and ".join("%.0f MB" % (os.path.getsize(f) / 1e6) for f in logs)
print("logs of %s records: %s; load %s" % (records, sizes, " ".join(open("/proc/loadavg").read().split()[:3])))
print("%-28s %10s %8s" % ("", "peak MiB", "seconds"))
print("%-28s %10.1f %8.2f" % ("diff", *diff))
print("%-28s %10.1f %8.2f" % ("pelmar41 history compare", *ours))
print("ratio of the peaks: %.2f (goal: at most 1.5)" % (ours[0] / diff[0]))
PY
