#!/usr/bin/env bash
# Builds the protocol fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# from the plain C++ protocol sources and runs it for a while on a copy of the seed corpus.
#   run_protocol_fuzzer.sh CLANGXX SOURCE_DIR OUT_DIR SECONDS SOURCE...
set -euo pipefail
clangxx=$1 source_dir=$2 out_dir=$3 seconds=$4
shift 4

mkdir -p "$out_dir/corpus" "$out_dir/artifacts"
out_dir=$(cd "$out_dir" && pwd)
"$clangxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$source_dir" "$@" "$source_dir/fuzz/ProtocolFuzzer.cpp" -o "$out_dir/protocol_fuzzer"

# The fuzzer adds what it finds to the working corpus, never to the seeds in the source tree.
cp -n "$source_dir"/fuzz/corpus/protocol/* "$out_dir/corpus/" 2>/dev/null || true
cd "$out_dir"
exec ./protocol_fuzzer -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
    -artifact_prefix="$out_dir/artifacts/" -print_final_stats=1 "$out_dir/corpus"
