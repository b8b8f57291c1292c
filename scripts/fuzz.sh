#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for N seconds (default 60)
# from seeds made of the samples. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if [ ! -f fuzz/CMakeLists.txt ]; then echo "fuzz: no target yet"; exit 0; fi
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELMORA_FUZZ=ON -DPELMORA_BUILD_VIEWER=OFF -DPELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target pelmora-fuzz pelmora-fuzz-picture
corpus=build-fuzz/corpus
rm -rf "$corpus" && mkdir -p "$corpus"
cp samples/*.kxr "$corpus"/ 2>/dev/null || true
[ -d fuzz/seeds ] && cp fuzz/seeds/* "$corpus"/ 2>/dev/null || true
build-fuzz/bin/pelmora-fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 20

# Picture files: seeds are the built-in pictures behind a plain placement.
pcorpus=build-fuzz/corpus-picture
rm -rf "$pcorpus" && mkdir -p "$pcorpus"
for f in renderer/data/*.GPH; do
  # x 100, y 200, everything else 0 but visible width 2400 and visible rows 3150.
  { printf '\x64\x00\xc8\x00'; head -c 28 /dev/zero; printf '\x60\x09\x4e\x0c'; cat "$f"; } > "$pcorpus/$(basename "$f")"
done
build-fuzz/bin/pelmora-fuzz-picture -max_total_time=$(( seconds / 3 > 5 ? seconds / 3 : 5 )) -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$pcorpus" 2>&1 | tail -n 5
