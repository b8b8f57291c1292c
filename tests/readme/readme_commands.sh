#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Runs the shell commands of sections of the README as written, one after
# the other, in a temporary folder laid out like the source folder after a
# build: build (the build folder itself), samples/, and archive/ holding
# copies of the samples. Fails on the first command that fails.
# HOME is a fresh folder too. Arguments: README BUILD_FOLDER SAMPLES_FOLDER SECTION...
set -u
readme=$1 build=$2 samples=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/archive"
ln -s "$build" "$work/build"
cp -r "$samples" "$work/samples"
cp "$samples"/*.kxr "$work/archive/"
cd "$work" || exit 1
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"

status=0
if grep -nE '^(<<<<<<<|>>>>>>>) ' "$readme"; then
  echo "README: a merge left its conflict markers"
  status=1
fi
for section in "$@"; do
  # The lines of the ```sh blocks of "## SECTION", continuation lines joined.
  commands=$(awk -v want="## $section" '
    /^## / { inside = ($0 == want) }
    inside && /^```/ { if (block) block = 0; else if ($0 == "```sh") block = 1; next }
    inside && block {
      line = line $0
      if (sub(/\\$/, "", line)) next
      print line
      line = ""
    }' "$readme")
  if [ -z "$commands" ]; then
    echo "README: no commands in section '$section'"
    status=1
    continue
  fi
  while IFS= read -r command; do
    [ -z "${command// /}" ] && continue
    case "$command" in \#*) continue ;; esac
    echo "+ $command"
    if ! bash -e -o pipefail -c "$command" >"$work/.out" 2>&1; then
      echo "README command failed ($section): $command"
      cat "$work/.out"
      status=1
    fi
  done <<<"$commands"
done
exit $status
