#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Everything but the benchmarks built with AddressSanitizer and UBSan into
# build-asan/, and every test run there with leak detection: the renderer and
# the cores, the command-line tools and the viewer (offscreen, and in Xvfb).
# Qt itself is not instrumented, so its own faults are not looked for.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON \
  -DPELMORA_BUILD_VIEWER=ON -DPELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan_suppressions.txt:print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
