#!/usr/bin/env bash
# Runs a built fuzzer for a while on a working copy of its seed corpus, kept beside the fuzzer;
# what it finds is added to that copy, never to the seeds in the source tree.
#   run_fuzzer.sh FUZZER SEED_DIR SECONDS [FUZZER OPTION...]
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3
shift 3

out_dir=$(cd "$(dirname "$fuzzer")" && pwd)
mkdir -p "$out_dir/corpus" "$out_dir/artifacts"
cp -n "$seeds"/* "$out_dir/corpus/" 2>/dev/null || true
cd "$out_dir"
exec "$out_dir/$(basename "$fuzzer")" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
    -artifact_prefix="$out_dir/artifacts/" -print_final_stats=1 "$@" "$out_dir/corpus"
