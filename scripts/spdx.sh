#!/usr/bin/env bash
# Every source file of the project starts with its licence as an SPDX line
# (after a script's #! line): "SPDX-License-Identifier: Apache-2.0".
#   scripts/spdx.sh          lists the files without it; status 1 when there are any
#   scripts/spdx.sh --add    adds it to them
# Sources: C++ (.cpp, .h), CMake (CMakeLists.txt, .cmake, .in) and shell (.sh)
# files that git knows.
set -euo pipefail
cd "$(dirname "$0")/.."
add=false
[ "${1:-}" = "--add" ] && add=true
line="SPDX-License-Identifier: Apache-2.0"
missing=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  head -n 3 "$file" | grep -q "$line" && continue
  if ! $add; then
    echo "$file: no '$line' line"
    missing=1
    continue
  fi
  case "$file" in
    *.cpp | *.h | *.h.in) comment="// $line" ;;
    *) comment="# $line" ;;
  esac
  if head -n 1 "$file" | grep -q '^#!'; then
    { head -n 1 "$file"; echo "$comment"; tail -n +2 "$file"; } >"$file.spdx"
  else
    { echo "$comment"; cat "$file"; } >"$file.spdx"
  fi
  chmod --reference="$file" "$file.spdx"
  mv "$file.spdx" "$file"
done < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.cmake' '*.in' '*.sh' '*CMakeLists.txt')
exit $missing
