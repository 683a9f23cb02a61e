#!/usr/bin/env bash
# dmxgraph.exe in Wine's own graph: File Source (Async) -> the demultiplexer
# (or the stream parser) from its DLL as regsvr32 registers it -> the
# recording sinks. Each file must
# play to its end with one pin per stream ffmpeg finds, and every pin's
# bytes that ffmpeg extracts alike (all but DVD LPCM, whose extraction keeps
# 3 header bytes the pin skips) must equal the extraction.
#
#   wine-dmxgraph.sh PREFIX DMXGRAPH_EXE MPEGDEMUX_DLL DATA_DIR
set -uo pipefail
prefix=$1 exe=$2 dll=$3 data=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
run=("$here/tools/wine-run.sh" "$prefix")

# The first run makes the prefix (usage: exit 2).
"${run[@]}" "$exe" >/dev/null 2>&1
export WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
. "$here/tests/graph/wine-register.sh"
register_filter "$dll" || { echo "regsvr32 failed"; exit 1; }
# Registered merits change what later tests in the prefix connect.
trap 'timeout 120 wine regsvr32 /u /s "Z:$dll"' EXIT

failed=0
# A bare audio file plays in the stream parser, its own class ID.
for entry in mpeg2_ac3_lpcm.vob mpeg1_mp2.mpg pva_mpeg2_mp2.pva mpeg2_mp2.ts h264_ac3.m2ts mpeg2.m2v \
             h264_default.264 audio.ac3:--stream-parser; do
  file=${entry%%:*} option=
  [ "$file" != "$entry" ] && option=${entry#*:}
  out=$(mktemp -d)
  DMX_WINE_TIMEOUT=120 "${run[@]}" "$exe" "Z:$data/$file" --out "Z:$out" $option > "$out/report.txt" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    echo "$file: exit $status"; cat "$out/report.txt"; failed=1; rm -rf "$out"; continue
  fi
  pins=$(($(wc -l < "$out/pins.tsv") - 1))
  streams=$(wc -l < "$data/$file.streams.txt")
  [ "$pins" -eq "$streams" ] || { echo "$file: $pins pins for $streams streams"; failed=1; }
  sums=$(sha256sum "$out"/pin-*.es | cut -d' ' -f1)
  while read -r index type codec bytes sum; do
    [ "$codec" = pcm_dvd ] && continue
    grep -qx "$sum" <<< "$sums" || { echo "$file: no pin delivers stream $index ($codec)"; failed=1; }
  done < "$data/$file.streams.txt"
  echo "$file: $pins pins"
  rm -rf "$out"
done
# "Indexing mode" 2 builds the index at connection (no .inx to load): the
# pins deliver the same bytes in the same samples as without it, and the
# report's duration is the index's, that of the longest stream (its ffprobe
# packet durations summed), to 0.1 %.
for entry in mpeg2.m2v mpeg2_mp2.ts h264_ac3.m2ts h264_aac.ts audio.ac3:--stream-parser; do
  file=${entry%%:*} option=
  [ "$file" != "$entry" ] && option=${entry#*:}
  plain=$(mktemp -d) indexed=$(mktemp -d)
  DMX_WINE_TIMEOUT=120 "${run[@]}" "$exe" "Z:$data/$file" --out "Z:$plain" $option > "$plain/report.txt" 2>&1
  status=$?
  DMX_WINE_TIMEOUT=120 "${run[@]}" "$exe" "Z:$data/$file" --out "Z:$indexed" $option \
    --setting "Indexing mode=2" > "$indexed/report.txt" 2>&1
  indexedStatus=$?
  if [ $status -ne 0 ] || [ $indexedStatus -ne 0 ]; then
    echo "$file (indexing): exit"; cat "$indexed/report.txt"; failed=1
  elif [ "$(cd "$plain" && sha256sum pin-*.es pin-*.csv)" != "$(cd "$indexed" && sha256sum pin-*.es pin-*.csv)" ]; then
    echo "$file: the pins differ with indexing"; failed=1
  else
    longest=$(awk -F, '$1 == "packet" && $9 != "N/A" { s[$3] += $9 } END { m = 0; for (k in s) if (s[k] > m) m = s[k]; print m }' \
      "$data/$file.probe.csv")
    duration=$(tr -d '\r' < "$indexed/report.txt" | sed -n 's/^duration: \([0-9.]*\) s$/\1/p')
    if [ -z "$duration" ] || ! awk -v d="$duration" -v e="$longest" 'BEGIN { x = d - e; if (x < 0) x = -x; exit !(e > 0 && x <= e * 0.001) }'; then
      echo "$file (indexing): duration \"$duration\" s, the index's $longest s"; failed=1
    else
      echo "$file (indexing): same pins and samples, duration $duration s"
    fi
  fi
  rm -rf "$plain" "$indexed"
done
# Seeking through the first pin's IMediaSeeking: every pin's bytes are the
# end of what the whole run delivered, and less than it; without navigation
# the pins have no IMediaSeeking and the seek fails.
for file in mpeg2_mp2_30s.ts mpeg2_mp2_30s.vob h264_aac_30s.ts; do
  whole=$(mktemp -d) sought=$(mktemp -d)
  DMX_WINE_TIMEOUT=120 "${run[@]}" "$exe" "Z:$data/$file" --out "Z:$whole" > "$whole/report.txt" 2>&1 &&
    DMX_WINE_TIMEOUT=120 "${run[@]}" "$exe" "Z:$data/$file" --seek 10 --out "Z:$sought" > "$sought/report.txt" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    echo "$file --seek 10: exit $status"; cat "$whole/report.txt" "$sought/report.txt"; failed=1
  else
    for es in "$whole"/pin-*.es; do
      part="$sought/$(basename "$es")"
      full=$(stat -c %s "$es") size=$(stat -c %s "$part")
      if [ "$size" -eq 0 ] || [ "$size" -ge "$full" ] || ! cmp -s -i "$((full - size)):0" "$es" "$part"; then
        echo "$file --seek 10: $(basename "$es") is not the end of the whole run's ($size of $full bytes)"; failed=1
      fi
    done
    grep -q "^duration: " "$sought/report.txt" || { echo "$file: no duration"; failed=1; }
    echo "$file --seek 10: pins end like the whole run's"
  fi
  rm -rf "$whole" "$sought"
done
DMX_WINE_TIMEOUT=120 "${run[@]}" "$exe" "Z:$data/mpeg2_mp2_30s.ts" --setting "Disable navigation=On" --seek 3 \
  > /dev/null 2>&1
status=$?
[ $status -eq 1 ] || { echo "Disable navigation --seek 3: exit $status, not 1"; failed=1; }
[ $failed -eq 0 ] && echo "dmxgraph under Wine: all files played" 
exit $failed
