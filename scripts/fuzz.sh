#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets with clang under AddressSanitizer and UBSan and
# runs every target for its share of N seconds (default 60, at least 5 each),
# from seeds made of the samples and the built-in data files. Prints each
# target's executions per second. Any finding fails; the input that caused it
# is kept in build-fuzz/findings/.
#   scripts/fuzz.sh [N] [TARGET...]   TARGET: decode, compose, ... (default all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
all=(decode compose structured rows text pagetext datafolder picture documents)
targets=("$@")
[ $# -gt 0 ] || targets=("${all[@]}")

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELMORA_FUZZ=ON -DPELMORA_BUILD_VIEWER=OFF -DPELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target pelmora-fuzz-all >/dev/null

# u16le N: two bytes, little-endian.
u16le() { printf "\\x$(printf %02x $(( $1 & 255 )))\\x$(printf %02x $(( $1 >> 8 & 255 )))"; }

# Seeds of one target into directory $2.
seed() {
  local t=$1 dir=$2 i f
  mkdir -p "$dir"
  case $t in
    decode|compose|structured|pagetext|documents)
      for f in samples/*.kxr; do cp "$f" "$dir/sample-$(basename "$f")"; done
      cp fuzz/seeds/*.kxr "$dir"/ ;;
    text)
      # font index and flags, x = 100, the text, then the font file.
      i=0
      for f in COURNOR COURBLD GOTHNOR GOTHBLD COMPNOR COMPBLD; do
        { printf "\\x$(printf %02x $(( i | (i % 3) << 4 )))"; u16le 100; printf '\x0c'; printf 'Ag|\xb3\xc4\x02x\xdb\xfe g_W';
          cat renderer/data/$f.FNT; } > "$dir/$f"
        i=$(( i + 1 ))
      done ;;
    datafolder)
      # Entry: name index (see fuzz_datafolder.cpp), length, contents.
      entry() { printf "\\x$(printf %02x $1)"; u16le "$(stat -c %s "$2")"; cat "$2"; }
      { entry 2 renderer/data/GOTHNOR.FNT; entry 6 renderer/data/LEG.GPH; entry 10 renderer/data/ARM.GPH; } > "$dir/plain"
      { entry $(( 0x60 | 4 )) renderer/data/COMPNOR.FNT; entry $(( 0x10 | 11 )) renderer/data/HDRLOGO.GPH;
        entry $(( 0x40 | 13 )) /dev/null; entry 8 renderer/data/ICAVL.GPH; } > "$dir/cases"
      { entry 1 renderer/data/COURBLD.FNT; entry 9 renderer/data/WAVEGRID.GPH; entry $(( 0x20 | 10 )) /dev/null;
        entry 14 renderer/data/FOOT.GPH; } > "$dir/folders" ;;
    rows)
      # Primitive (see fuzz_rows.cpp), then records cut from the seed reports.
      cut() { head -c $(( $2 + $3 )) "$1" | tail -c "$3"; }
      u32at() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
      local lines=fuzz/seeds/lines.kxr spectral=fuzz/seeds/spectral.kxr block
      for k in 0 1 2 3 4 5; do
        { printf '\x00'; cut $lines $(( $(u32at $lines 4863) + 8 + 18 * k )) 18; } > "$dir/line$k"
        { printf '\x02'; cut fuzz/seeds/header.kxr $(( 4591 + 10 * k )) 10; } > "$dir/label$k"
      done
      for k in 0 1 2 3; do
        { printf '\x01'; cut fuzz/seeds/traces.kxr $(( 245 + 18 * k )) 18; cut fuzz/seeds/traces.kxr 1261 3608; } > "$dir/wave$k"
        block=$(( $(u32at $spectral 4863) + 8 ))
        { printf '\x01'; cut $spectral $(( 245 + 18 * k )) 18; cut $spectral 1261 3608; cut $spectral $block 236800; } > "$dir/spectral$k"
      done
      { printf '\x03'; u16le 100; u16le 300; printf '\x1d'; u16le 0; printf 'Text \x02red\x07 \xb3\xc4 g_W'; } > "$dir/text"
      { printf '\x03'; u16le 2300; u16le 300; printf '\x62'; u16le 0; head -c 300 /dev/zero | tr '\0' 'M'; } > "$dir/tail" ;;
    picture)
      # x 100, y 200, everything else 0 but visible width 2400 (past the right
      # edge: the decoder that clips each run) or 1280 (wholly on the page: the
      # span decoder), and visible rows 3150.
      for f in renderer/data/*.GPH; do
        { printf '\x64\x00\xc8\x00'; head -c 28 /dev/zero; printf '\x60\x09\x4e\x0c'; cat "$f"; } > "$dir/$(basename "$f")"
        { printf '\x64\x00\xc8\x00'; head -c 28 /dev/zero; printf '\x00\x05\x4e\x0c'; cat "$f"; } > "$dir/onpage-$(basename "$f")"
      done ;;
  esac
}

share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 5 ] || share=5
mkdir -p build-fuzz/findings
failed=0
printf '%-28s %8s %12s\n' target seconds 'executions/s'
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  rm -rf "$corpus"
  seed "$t" "$corpus"
  log=build-fuzz/fuzz-$t.log
  if ! build-fuzz/bin/pelmora-fuzz-$t -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -reload=0 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/findings/$t- "$corpus" >"$log" 2>&1; then
    echo "pelmora-fuzz-$t: FINDING (log $log)"; tail -n 40 "$log"; failed=1; continue
  fi
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-28s %8s %12s\n' "pelmora-fuzz-$t" "$share" "${rate:-?}"
done
exit $failed
