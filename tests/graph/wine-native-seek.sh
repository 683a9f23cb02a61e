#!/usr/bin/env bash
# The same seeks natively (the host graph, the filter linked in) and as
# dmxgraph.exe in Wine's own graph (File Source (Async), the DLL as regsvr32
# registers it): every pin's .es and its sample list (positions, sizes,
# times, flags) must be equal. Then the index: built on connection and saved
# by both, the files are equal beyond the source-name field (the paths
# differ), and a seek over each loaded index delivers what the scanning seek
# delivered.
#
#   wine-native-seek.sh PREFIX DMXGRAPH_EXE MPEGDEMUX_DLL DATA_DIR NATIVE_DMXGRAPH
#
# Exits 77 (skipped) when the native dmxgraph has not been built;
# DMX_KEEP_WORK=1 keeps the outputs (the folder is printed at the start).
set -uo pipefail
prefix=$1 exe=$2 dll=$3 data=$4 native=$5
here=$(cd "$(dirname "$0")/../.." && pwd)
run=("$here/tools/wine-run.sh" "$prefix")

if [ ! -x "$native" ]; then
  echo "no native dmxgraph at $native (build the release preset first): skipped"
  exit 77
fi

# The first run makes the prefix (usage: exit 2).
"${run[@]}" "$exe" >/dev/null 2>&1
export WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
. "$here/tests/graph/wine-register.sh"
register_filter "$dll" || { echo "regsvr32 failed"; exit 1; }
work=$(mktemp -d)
[ -n "${DMX_KEEP_WORK:-}" ] && echo "outputs in $work"
# Registered merits change what later tests in the prefix connect.
trap 'timeout 120 wine regsvr32 /u /s "Z:$dll"; [ -n "${DMX_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

failed=0

# dmxgraph natively and under Wine: NAME FILE ARGS... writes $work/NAME.native
# and $work/NAME.wine; true when both played.
both() {
  local name=$1 file=$2
  shift 2
  mkdir -p "$work/$name.native" "$work/$name.wine"
  timeout 120 "$native" "$data/$file" --out "$work/$name.native" "$@" > "$work/$name.native.txt" 2>&1
  local status=$?
  local args=() arg
  # File arguments (the index files) in Windows form.
  for arg in "$@"; do
    case $arg in /*) args+=("Z:${arg%.native.inx}.wine.inx") ;; *) args+=("$arg") ;; esac
  done
  DMX_WINE_TIMEOUT=120 "${run[@]}" "$exe" "Z:$data/$file" --out "Z:$work/$name.wine" "${args[@]}" \
    > "$work/$name.wine.txt" 2>&1
  local wineStatus=$?
  if [ $status -ne 0 ] || [ $wineStatus -ne 0 ]; then
    echo "$name: native exit $status, Wine exit $wineStatus"
    cat "$work/$name.native.txt" "$work/$name.wine.txt"
    failed=1
    return 1
  fi
}

# The pins of two output folders are the same: pins.tsv, every .es, every
# sample list, and the reports' format, duration, bit rate and pin lines;
# some pin delivered something. False (and failed set) when not.
same_pins() {
  local what=$1 a=$2 b=$3 f ok=1
  # Wine's console ends lines with CR LF.
  if [ "$(tr -d '\r' < "$a.txt" | grep -E '^(format|duration|bit rate|pin [0-9]+):')" != \
       "$(tr -d '\r' < "$b.txt" | grep -E '^(format|duration|bit rate|pin [0-9]+):')" ]; then
    echo "$what: the reports differ"; diff "$a.txt" "$b.txt" | head -8; failed=1; return 1
  fi
  if ! cmp -s "$a/pins.tsv" "$b/pins.tsv"; then
    echo "$what: the pins differ"; diff "$a/pins.tsv" "$b/pins.tsv" | head -5; failed=1; return 1
  fi
  for f in "$a"/pin-*.es "$a"/pin-*.csv; do
    if ! cmp -s "$f" "$b/$(basename "$f")"; then
      echo "$what: $(basename "$f") differs"
      case $f in *.csv) diff "$f" "$b/$(basename "$f")" | head -6 ;; esac
      ok=0
    fi
  done
  [ -n "$(find "$a" -name 'pin-*.es' -size +0)" ] || { echo "$what: no pin delivered anything"; ok=0; }
  [ $ok -eq 1 ] || failed=1
  [ $ok -eq 1 ]
}

# A transport stream, a program stream, H.264 in a transport stream and a
# bare video stream, each sought into a group; a stop, fast play and both
# reverse rates.
while read -r file args; do
  name="$file${args// /}"
  # shellcheck disable=SC2086  # the options split into words
  both "$name" "$file" $args || continue
  same_pins "$file $args (native, Wine)" "$work/$name.native" "$work/$name.wine" &&
    echo "$file $args: the same pins natively and under Wine"
done <<'RUNS'
mpeg2_mp2_30s.ts --seek 10
mpeg2_mp2_30s.vob --seek 10
h264_aac_30s.ts --seek 21
mpeg2_timecode_10s.m2v --seek 3.1
mpeg2_mp2_30s.ts --seek 10 --stop 12
mpeg2_mp2_30s.ts --seek 10 --rate 2
mpeg2_mp2_30s.ts --seek 5 --rate -1
mpeg2_mp2_30s.ts --seek 5 --rate -8
mpeg2_mp2_30s.vob --seek 10 --stop 20 --rate 2
h264_aac_30s.ts --seek 10 --rate -1
mpeg2_timecode_10s.m2v --seek 3.1 --stop 6
RUNS

# Indexes built on connection and saved, then loaded for a seek. With
# "scan", the index seek must deliver what the scanning seek delivers.
# (Streams without index entries, such as LPCM or DTS, would scan anyway.)
while read -r file seek compare; do
  both "$file-build" "$file" --build-index "$work/$file.native.inx" || continue
  same_pins "$file --build-index (native, Wine)" "$work/$file-build.native" "$work/$file-build.wine"
  n=$work/$file.native.inx w=$work/$file.wine.inx
  # Version and stream count, then (past the 512-byte source name) the
  # container code, the stream headers and the entries.
  if [ ! -s "$n" ] || [ ! -s "$w" ]; then
    echo "$file: no index saved"; failed=1; continue
  elif [ "$(stat -c %s "$n")" -ne "$(stat -c %s "$w")" ] || ! cmp -s -n 4 "$n" "$w" || ! cmp -s -i 516 "$n" "$w"; then
    echo "$file: the saved indexes differ beyond the source name"; failed=1
  else
    echo "$file: the same index natively and under Wine ($(stat -c %s "$n") bytes)"
  fi
  # Each build loads its own index (the source names differ) and seeks.
  both "$file-index" "$file" --index "$work/$file.native.inx" --seek "$seek" || continue
  same_pins "$file --index --seek $seek (native, Wine)" "$work/$file-index.native" "$work/$file-index.wine" &&
    echo "$file --index --seek $seek: the same pins natively and under Wine"
  [ "$compare" = scan ] || continue
  both "$file-scan" "$file" --seek "$seek" || continue
  alike=1
  for side in native wine; do
    for es in "$work/$file-scan.$side"/pin-*.es; do
      cmp -s "$es" "$work/$file-index.$side/$(basename "$es")" ||
        { echo "$file ($side): $(basename "$es") differs between the index seek and the scanning seek"; alike=0; }
    done
  done
  [ $alike -eq 1 ] && echo "$file --index --seek $seek: as the scanning seek" || failed=1
done <<'INDEXES'
mpeg2_mp2_30s.ts 15.33 scan
mpeg2_mp2_30s.vob 12 -
h264_aac_30s.ts 21 -
mpeg2_timecode_10s.m2v 3.1 -
INDEXES

# "Indexing mode" 3 saves SOURCE.inx beside the source on connection, with
# the source's name as the file source reports it; mode 1 loads it on the
# next connection (and leaves it as it was).
for side in native wine; do
  mkdir -p "$work/copy.$side"
  cp "$data/mpeg2_mp2_30s.ts" "$work/copy.$side/clip.ts"
done
timeout 120 "$native" "$work/copy.native/clip.ts" --setting "Indexing mode=3" > "$work/mode3.native.txt" 2>&1 &&
  DMX_WINE_TIMEOUT=120 "${run[@]}" "$exe" "Z:$work/copy.wine/clip.ts" --setting "Indexing mode=3" \
    > "$work/mode3.wine.txt" 2>&1
status=$?
n=$work/copy.native/clip.ts.inx w=$work/copy.wine/clip.ts.inx
if [ $status -ne 0 ] || [ ! -s "$n" ] || [ ! -s "$w" ]; then
  echo "Indexing mode 3: exit $status or no SOURCE.inx"; cat "$work/mode3.native.txt" "$work/mode3.wine.txt"; failed=1
else
  name=$(dd if="$w" bs=1 skip=4 count=512 status=none | iconv -f UTF-16LE -t UTF-8 | tr -d '\0')
  [ "$name" = "Z:$work/copy.wine/clip.ts" ] || { echo "Indexing mode 3: source name \"$name\""; failed=1; }
  if ! cmp -s -n 4 "$n" "$w" || ! cmp -s -i 516 "$n" "$w"; then
    echo "Indexing mode 3: SOURCE.inx differs beyond the source name"; failed=1
  fi
  before=$(sha256sum < "$w")
  mkdir -p "$work/mode1.native" "$work/mode1.wine"
  timeout 120 "$native" "$work/copy.native/clip.ts" --setting "Indexing mode=1" --seek 15.33 \
    --out "$work/mode1.native" > "$work/mode1.native.txt" 2>&1 &&
    DMX_WINE_TIMEOUT=120 "${run[@]}" "$exe" "Z:$work/copy.wine/clip.ts" --setting "Indexing mode=1" --seek 15.33 \
      --out "Z:$work/mode1.wine" > "$work/mode1.wine.txt" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    echo "Indexing mode 1: exit $status"; cat "$work/mode1.native.txt" "$work/mode1.wine.txt"; failed=1
  else
    same_pins "Indexing mode 1 --seek 15.33 (native, Wine)" "$work/mode1.native" "$work/mode1.wine" &&
      [ "$(sha256sum < "$w")" = "$before" ] &&
      echo "Indexing mode 3 then 1: the same SOURCE.inx and pins natively and under Wine"
    [ "$(sha256sum < "$w")" = "$before" ] || { echo "Indexing mode 1 rewrote SOURCE.inx"; failed=1; }
  fi
fi

[ $failed -eq 0 ] && echo "native and Wine: all seeks alike"
exit $failed
