#!/usr/bin/env bash
# Makes the streams of the navigation tests (analysis, collectors, seeking,
# indexing) with Debian's ffmpeg, and with m2vderive.py the MPEG-2 video
# copies ffmpeg's encoder cannot write. Beside make's oracles (lib-streams.sh)
# every stream with video gets NAME.frames.csv, bare MPEG-2 and H.264
# NAME.trace.txt, transport streams NAME.programs.csv and NAME.psi.txt,
# derived copies NAME.derived.txt. The 10 and 15 s bare streams get a brief
# trace (brief_trace_oracle: the packet lines and the fields the tests
# compare; the whole trace would be megabytes), the 30 s multiplexes none
# (their frames.csv has picture types, positions and repeats).
cd "$(dirname "$0")"
source ./lib-streams.sh

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

src() {  # src FILTER SECONDS [RATE]: a lavfi video source at 176x144
  echo "$1=size=176x144:rate=${3:-25}:duration=$2"
}
sine() { echo "sine=frequency=440:sample_rate=48000:duration=$1"; }

MPEG2_NAV=(-c:v mpeg2video -g 12 -bf 2 -b:v 80k -c:a mp2 -b:a 48k)
H264_NAV=(-c:v libx264 -preset fast -pix_fmt yuv420p -g 12 -bf 2 -b:v 64k -x264-params open-gop=1
          -c:a aac -b:a 32k)

video_oracles() {  # the video oracles of a multiplex or bare stream; TRACE=brief keeps a few fields, TRACE=full all
  frames_oracle "$1"
  if [ "${TRACE:-}" = brief ]; then brief_trace_oracle "$1"; elif [ "${TRACE:-}" = full ]; then trace_oracle "$1"; fi
  flat_oracle "$1"
}

derive_m2v() {  # derive_m2v COMMAND SOURCE NAME [ARG]: an m2vderive.py copy with the bare video oracles
  local command=$1 source=$2 name=$3; shift 3
  python3 m2vderive.py "$command" "$source" "$name" "$@" | sed "s|$TMP/||" > "$name.derived.txt"
  oracle "$name"
  TRACE=full video_oracles "$name"
  echo "$name: $(stat -c %s "$name") bytes"
}

# 30 s multiplexes: MPEG-2 (open GOPs after the first) + MP2 as TS and PS (the
# same elementary streams: the encode is bit-exact), H.264 with open GOPs (one
# IDR, then I pictures with a recovery point) + AAC as TS. The PS's video
# and audio equal the TS's (streams.txt).
MPEG2_MIX=(-f lavfi -i "$(src testsrc 30)" -f lavfi -i "$(sine 30)" "${MPEG2_NAV[@]}")
make_ts mpeg2_mp2_30s.ts "${MPEG2_MIX[@]}" -f mpegts
video_oracles mpeg2_mp2_30s.ts
make mpeg2_mp2_30s.vob "${MPEG2_MIX[@]}" -f vob
video_oracles mpeg2_mp2_30s.vob
make_ts h264_aac_30s.ts -f lavfi -i "$(src testsrc2 30)" -f lavfi -i "$(sine 30)" "${H264_NAV[@]}" -f mpegts
video_oracles h264_aac_30s.ts

# 2 s of the same MPEG-2 (open groups: leading B pictures) + MP2 in a TS: the
# index seek tests' small stream, every group and frame in one table.
make_ts mpeg2_mp2_2s.ts -f lavfi -i "$(src testsrc 2)" -f lavfi -i "$(sine 2)" "${MPEG2_NAV[@]}" -f mpegts
video_oracles mpeg2_mp2_2s.ts

# 15 s of bare H.264 (375 pictures, past the analysers' 300-picture count).
make h264_15s.264 -f lavfi -i "$(src testsrc2 15)" -c:v libx264 -preset fast -pix_fmt yuv420p -b:v 64k -f h264
TRACE=brief video_oracles h264_15s.264

# Closed GOPs (no leading B pictures: ffmpeg ends each closed group with its
# last anchor), cut at the second group: the first group starts at time code
# 00:00:00:10; remuxed to PS and TS.
ff -f lavfi -i "$(src testsrc 2)" -c:v mpeg2video -g 12 -bf 2 -b:v 300k -sc_threshold 1000000000 \
  "${EXACT[@]}" -flags:v +bitexact+cgop -f mpeg2video "$TMP/cgop.m2v"
python3 m2vderive.py cut "$TMP/cgop.m2v" mpeg2_cgop_cut.m2v 1 | sed "s|$TMP/||" > mpeg2_cgop_cut.m2v.derived.txt
oracle mpeg2_cgop_cut.m2v
TRACE=full video_oracles mpeg2_cgop_cut.m2v
make mpeg2_cgop_cut.vob -fflags +genpts -f mpegvideo -r 25 -i mpeg2_cgop_cut.m2v -c copy -f vob
video_oracles mpeg2_cgop_cut.vob
make_ts mpeg2_cgop_cut.ts -fflags +genpts -f mpegvideo -r 25 -i mpeg2_cgop_cut.m2v -c copy -f mpegts
video_oracles mpeg2_cgop_cut.ts

# Closed groups with leading B pictures: mpeg2.m2v's open groups marked closed.
derive_m2v closed mpeg2.m2v mpeg2_closed_b.m2v

# repeat_first_field and top_field_first patched in, on a progressive and an
# interlaced sequence (ffmpeg's encoder writes neither).
ff -f lavfi -i "$(src testsrc 1)" "${MPEG2[@]}" "${EXACT[@]}" -f mpeg2video "$TMP/progressive.m2v"
derive_m2v fields "$TMP/progressive.m2v" mpeg2_rff_progressive.m2v
ff -f lavfi -i "$(src testsrc 1)" "${MPEG2[@]}" -top 1 "${EXACT[@]}" -flags:v +bitexact+ildct+ilme \
  -f mpeg2video "$TMP/interlaced.m2v"
derive_m2v fields "$TMP/interlaced.m2v" mpeg2_rff_interlaced.m2v

# 30000/1001 with a drop-frame time code crossing a minute (10:00:59;20, then
# 10:01:00;02: frames 00 and 01 are dropped).
make mpeg2_dropframe.m2v -f lavfi -i "$(src testsrc 1.2 30000/1001)" -c:v mpeg2video -g 12 -bf 2 -b:v 300k \
  -timecode "10:00:59;20" -f mpeg2video
TRACE=full video_oracles mpeg2_dropframe.m2v

# 10 s with a time code (the seek by time code).
make mpeg2_timecode_10s.m2v -f lavfi -i "$(src testsrc 10)" -c:v mpeg2video -g 12 -bf 2 -b:v 150k \
  -timecode 10:00:00:00 -f mpeg2video
TRACE=brief video_oracles mpeg2_timecode_10s.m2v

# Timestamp discontinuity: two 5 s halves, the first with its timestamps 20 s
# later, concatenated (the second restarts PAT, PMT and continuity counters).
disc() {  # disc NAME VIDEO-FILTER ENCODE-ARGS...
  local name=$1 filter=$2; shift 2
  ff -f lavfi -i "$(src "$filter" 5)" -f lavfi -i "$(sine 5)" "$@" "${EXACT[@]}" -output_ts_offset 20 \
    -f mpegts "$TMP/first.ts"
  ff -f lavfi -i "$(src "$filter" 5)" -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=5" "$@" \
    "${EXACT[@]}" -output_ts_offset 5 -f mpegts "$TMP/second.ts"
  cat "$TMP/first.ts" "$TMP/second.ts" > "$name"
  echo "$(stat -c %s "$TMP/first.ts") bytes with -output_ts_offset 20, then $(stat -c %s "$TMP/second.ts") bytes with -output_ts_offset 5" > "$name.derived.txt"
  oracle "$name"
  ts_oracles "$name"
  video_oracles "$name"
  echo "$name: $(stat -c %s "$name") bytes"
}
disc mpeg2_mp2_disc.ts testsrc "${MPEG2_NAV[@]}"
disc h264_aac_disc.ts testsrc2 "${H264_NAV[@]}"

