#!/usr/bin/env bash
# Builds every libFuzzer target and runs each for SECONDS (default 10).
# A target's seeds are the tests/data files matched by the globs in its
# fuzz/<target>.seeds file.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
dmx_need_packages "${DMX_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

seconds=${1:-10}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets yet"
  exit 0
fi
for bin in "${targets[@]}"; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  if [ -f "fuzz/$name.seeds" ]; then
    while read -r pattern; do
      [ -z "$pattern" ] && continue
      for f in tests/data/$pattern; do cp -f "$f" "$corpus/"; done
    done < "fuzz/$name.seeds"
  fi
  echo "--- $name for ${seconds}s"
  "$bin" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
    > "build/fuzz/$name.log" 2>&1 || { tail -n 60 "build/fuzz/$name.log"; echo "$name failed"; exit 1; }
  grep -E '^#[0-9]+.*DONE' "build/fuzz/$name.log" | tail -n 1 || true
done
