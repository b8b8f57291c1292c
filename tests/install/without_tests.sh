#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# A package build: configured with BUILD_TESTING=OFF and GoogleTest made
# impossible to find, it still configures, and its default target builds no
# test program. Arguments: SOURCE_FOLDER GENERATOR (Ninja)
set -u
source=$1 generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cmake -S "$source" -B "$work" -G "$generator" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "FAIL: cannot configure without tests"
  exit 1
fi
# What the default target would build, without building it.
ninja -C "$work" -t commands all >"$work/plan.log" 2>&1 || { cat "$work/plan.log"; exit 1; }
tests=$(grep -E '_test\.cpp|gtest|gmock' "$work/plan.log" | head -5)
if [ -n "$tests" ]; then
  echo "FAIL: the build without tests still builds tests:"
  echo "$tests"
  exit 1
fi
grep -q 'pelmora-render' "$work/plan.log" || { echo "FAIL: the plan builds no programs"; exit 1; }
