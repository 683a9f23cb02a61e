#!/usr/bin/env bash
# Side by side, whole process, page cache warm: dmxdump FILE and dmxgraph
# FILE (the filter in the host graph, samples dropped) against the
# demultiplexers a user would pick instead (GStreamer's tsdemux, ffmpeg's
# stream copy), alternating, each run RUNS times; prints each median, its
# MB/s and the ratios. Target: dmxgraph at least as fast as GStreamer's
# whole process and 3x ffmpeg's.
#
#   bench/compare.sh [FILE]
#
# Without FILE a 40 s 1080p MPEG-2 video + MP2 transport stream is made with
# ffmpeg once and kept in bench/.cache/ (ignored by git).
# DMXDUMP and DMXGRAPH name the tools to run (default: the release build's);
# RUNS the runs per tool (default 7).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
dmxdump="${DMXDUMP:-$root/build/release/tools/dmxdump/dmxdump}"
dmxgraph="${DMXGRAPH:-$root/build/release/tools/dmxgraph/dmxgraph}"
runs="${RUNS:-7}"

if [[ $# -ge 1 ]]; then
    file="$1"
else
    cache="$here/.cache"
    file="$cache/testsrc2-1080-mpeg2-mp2.ts"
    if [[ ! -s "$file" ]]; then
        mkdir -p "$cache"
        echo "making $file (once)..." >&2
        ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i sine -t 40 \
            -c:v mpeg2video -b:v 20M -g 12 -bf 2 -c:a mp2 -f mpegts "$file.part"
        mv "$file.part" "$file"
    fi
fi
[[ -r "$file" ]] || { echo "cannot read $file" >&2; exit 1; }
[[ -x "$dmxdump" ]] || { echo "no dmxdump at $dmxdump (build the release preset, or set DMXDUMP)" >&2; exit 1; }
[[ -x "$dmxgraph" ]] || { echo "no dmxgraph at $dmxgraph (build the release preset, or set DMXGRAPH)" >&2; exit 1; }

tools=(dmxdump dmxgraph)
command -v gst-launch-1.0 >/dev/null && tools+=(gstreamer) || echo "gst-launch-1.0 not found: skipped" >&2
command -v ffmpeg >/dev/null && tools+=(ffmpeg) || echo "ffmpeg not found: skipped" >&2

run_tool() {
    case "$1" in
        dmxdump) "$dmxdump" "$file" ;;
        dmxgraph) "$dmxgraph" "$file" ;;
        gstreamer)
            gst-launch-1.0 -q filesrc location="$file" ! tsdemux name=d d. ! queue ! fakesink d. ! queue ! fakesink ;;
        ffmpeg) ffmpeg -v error -i "$file" -map 0 -c copy -f null - ;;
    esac
}

# Seconds of wall time of one run, its output dropped. Bash's own clock
# (5.0 on) reads the time without starting a process inside the interval.
time_once() {
    local start end
    if [[ -n "${EPOCHREALTIME:-}" ]]; then start=$EPOCHREALTIME; else start=$(date +%s.%N); fi
    run_tool "$1" >/dev/null 2>&1 || { echo "$1 failed on $file" >&2; exit 1; }
    if [[ -n "${EPOCHREALTIME:-}" ]]; then end=$EPOCHREALTIME; else end=$(date +%s.%N); fi
    echo "$end - $start" | bc -l
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Warm the page cache and each tool's own files once.
for t in "${tools[@]}"; do run_tool "$t" >/dev/null 2>&1 || true; done

declare -A samples
for ((i = 0; i < runs; ++i)); do
    for t in "${tools[@]}"; do
        samples[$t]+="$(time_once "$t") "
    done
done

size=$(stat -c %s "$file")
echo "file: $file ($(( size / 1000000 )) MB), $runs runs each, alternating"
declare -A med
for t in "${tools[@]}"; do
    med[$t]=$(tr ' ' '\n' <<<"${samples[$t]}" | grep . | median)
    printf '%-10s median %.3f s  (%.0f MB/s)\n' "$t" "${med[$t]}" "$(echo "$size / ${med[$t]} / 1000000" | bc -l)"
done
# How many times the other's wall time each of ours is (above 1: ours is faster).
for ours in dmxdump dmxgraph; do
    for t in "${tools[@]}"; do
        [[ "$t" == dmx* ]] && continue
        printf '%s / %s: %.2fx\n' "$t" "$ours" "$(echo "${med[$t]} / ${med[$ours]}" | bc -l)"
    done
done
if [[ -n "${med[gstreamer]:-}" ]]; then
    printf 'target dmxgraph >= gstreamer (1.00x): %s\n' \
        "$( (( $(echo "${med[gstreamer]} >= ${med[dmxgraph]}" | bc -l) )) && echo met || echo missed)"
fi
if [[ -n "${med[ffmpeg]:-}" ]]; then
    printf 'target dmxgraph >= 3x ffmpeg: %s\n' \
        "$( (( $(echo "${med[ffmpeg]} >= 3 * ${med[dmxgraph]}" | bc -l) )) && echo met || echo missed)"
fi
