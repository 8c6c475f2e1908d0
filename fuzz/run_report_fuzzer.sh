#!/usr/bin/env bash
# Builds the report fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# from the protocol, engine and forms sources, linked with Qt Core, libxlsxwriter and libzip,
# and runs it for a while on a copy of the seed corpus. Sources are compiled two at a time,
# through ccache when it is installed.
#   run_report_fuzzer.sh CLANGXX SOURCE_DIR OUT_DIR SECONDS TEMPLATE_DIR SOURCE...
set -euo pipefail
clangxx=$1 source_dir=$2 out_dir=$3 seconds=$4 templates=$5
shift 5

mkdir -p "$out_dir/corpus" "$out_dir/artifacts" "$out_dir/obj"
out_dir=$(cd "$out_dir" && pwd)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(ccache)
fi
read -r -a qt_flags <<<"$(pkg-config --cflags Qt6Core xlsxwriter libzip)"
read -r -a libs <<<"$(pkg-config --libs Qt6Core xlsxwriter libzip)"
sanitizers=(-fsanitize=address,undefined -fno-sanitize-recover=all)
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fPIC "${sanitizers[@]}"
       -I"$source_dir" "-DPELMAR41_TEMPLATES=\"$templates\""
       "${qt_flags[@]}")

objects=()
running=()
for source in "$@" "$source_dir/fuzz/ReportFuzzer.cpp"; do
  object="$out_dir/obj/$(basename "$source" .cpp).o"
  objects+=("$object")
  coverage=-fsanitize=fuzzer-no-link
  "${launcher[@]}" "$clangxx" "${flags[@]}" "$coverage" -c "$source" -o "$object" &
  running+=($!)
  if [ ${#running[@]} -ge 2 ]; then
    wait "${running[0]}"
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do
  wait "$pid"
done
"$clangxx" -fsanitize=fuzzer "${sanitizers[@]}" "${objects[@]}" "${libs[@]}" \
    -o "$out_dir/report_fuzzer"

# The fuzzer adds what it finds to the working corpus, never to the seeds in the source tree.
cp -n "$source_dir"/fuzz/corpus/report/* "$out_dir/corpus/" 2>/dev/null || true
cd "$out_dir"
exec ./report_fuzzer -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=16384 \
    -artifact_prefix="$out_dir/artifacts/" -print_final_stats=1 "$out_dir/corpus"
