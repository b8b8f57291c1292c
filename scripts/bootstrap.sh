#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages that Pelmora builds, tests and runs with, from
# the lists in scripts/packages/: build.txt (to build), run.txt (what the
# installed programs need; the Debian package's Depends) and test.txt (tests,
# sanitizer build, fuzzing, benchmarks). Idempotent: installs only what is
# missing. Needs root (or sudo) the first time.
# Usage: bootstrap.sh [build|run|test]...   (default: all three)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$@")
[ ${#lists[@]} -eq 0 ] && lists=(build run test)

packages=()
for list in "${lists[@]}"; do
  file=$here/packages/$list.txt
  [ -f "$file" ] || { echo "bootstrap: no package list $file" >&2; exit 2; }
  while read -r p _; do
    [ -n "$p" ] && [ "${p:0:1}" != "#" ] && packages+=("$p")
  done <"$file"
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
