#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Configures and builds build/ (shared by run.sh and test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
