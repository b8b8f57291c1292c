#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds, renders the bundled sample report to
# out/arterial.png and out/arterial.bmp and, with a display, opens it in the viewer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/bootstrap.sh
scripts/build.sh
mkdir -p out
build/bin/pelmora-render -o out/arterial.png samples/arterial.kxr
build/bin/pelmora-render -o out/arterial.bmp samples/arterial.kxr
echo "run.sh: wrote out/arterial.png and out/arterial.bmp"
if [ -n "${DISPLAY:-}" ] && [ -x build/bin/pelmora ]; then
  exec build/bin/pelmora samples/arterial.kxr
fi
