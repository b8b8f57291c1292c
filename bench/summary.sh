#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs every benchmark case of pelmora-bench with repetitions and prints the
# medians followed by the table of ratios against their targets.
#
#   bench/summary.sh [BUILD_DIR] [EXTRA pelmora-bench OPTIONS...]
#
# BUILD_DIR defaults to build/. Example: bench/summary.sh build --benchmark_filter='BM_Floor|BM_RenderPage/minimal'
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
bench="$build/bin/pelmora-bench"
if [ ! -x "$bench" ]; then
  echo "summary: $bench not found; build first (cmake --build $build --target pelmora-bench)" >&2
  exit 1
fi
echo "# $(nproc) processors: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Repetitions of the cases interleave at random, so that a busy spell of the
# machine falls on both sides of a ratio.
exec "$bench" --benchmark_repetitions="${PELMORA_BENCH_REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true --benchmark_color=false "$@"
