#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for N seconds (default 60)
# from seeds made of the samples. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if [ ! -f fuzz/CMakeLists.txt ]; then echo "fuzz: no target yet"; exit 0; fi
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELMORA_FUZZ=ON -DPELMORA_BUILD_VIEWER=OFF -DPELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target pelmora-fuzz
corpus=build-fuzz/corpus
rm -rf "$corpus" && mkdir -p "$corpus"
cp samples/*.kxr "$corpus"/ 2>/dev/null || true
[ -d fuzz/seeds ] && cp fuzz/seeds/* "$corpus"/ 2>/dev/null || true
build-fuzz/bin/pelmora-fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 20
