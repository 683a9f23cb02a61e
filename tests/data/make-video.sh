#!/usr/bin/env bash
# Makes the bare video elementary streams of the header parsers' tests with
# Debian's ffmpeg. Beside make's oracles each gets NAME.frames.csv and, for
# mpeg2video and h264 (the codecs ffmpeg's trace_headers filter reads),
# NAME.trace.txt (see lib-streams.sh).
cd "$(dirname "$0")"
source ./lib-streams.sh

MOTION2=(-f lavfi -i "testsrc2=size=176x144:rate=25:duration=$((2 * SECONDS_LONG))")
TWO_SECONDS=(-f lavfi -i "testsrc=size=176x144:rate=25:duration=$((2 * SECONDS_LONG))")
CIF=(-f lavfi -i "testsrc=size=352x288:rate=25:duration=${SECONDS_LONG}")
NTSC=(-f lavfi -i "testsrc2=size=176x144:rate=30000/1001:duration=${SECONDS_LONG}")
X264=(-c:v libx264 -preset fast -pix_fmt yuv420p)

# The bare streams make-streams.sh makes get the video oracles too.
for name in mpeg2.m2v h264.264 mpeg4.m4v; do
  frames_oracle "$name"
  case $name in *.m2v|*.264) trace_oracle "$name" ;; esac
done

# MPEG-2 and MPEG-1 video: open GOPs, a GOP time code, interlaced coding.
make_video mpeg2_g12_bf2.m2v "${TWO_SECONDS[@]}" -c:v mpeg2video -g 12 -bf 2 -b:v 300k -f mpeg2video
make_video mpeg2_timecode.m2v "${VIDEO[@]}" "${MPEG2[@]}" -timecode 10:00:00:00 -f mpeg2video
VFLAGS=+ildct+ilme make_video mpeg2_interlaced.m2v "${VIDEO[@]}" "${MPEG2[@]}" -top 1 -f mpeg2video
make_video mpeg1.m1v "${VIDEO[@]}" -c:v mpeg1video -g 12 -bf 2 -b:v 300k -f mpeg1video

# MPEG-4 Part 2 with B-frames.
make_video mpeg4_bf2.m4v "${TWO_SECONDS[@]}" -c:v mpeg4 -g 25 -bf 2 -b:v 200k -f m4v

# H.264 (libx264). x264's soft pulldown lives in its command-line tool, not in
# the library ffmpeg drives, so pic_struct comes from pic-struct=1 instead:
# 0 (frame) on a progressive stream, 3 (top, bottom) on an interlaced one.
make_video h264_default.264 "${MOTION[@]}" "${X264[@]}" -f h264
make_video h264_bf0.264 "${MOTION[@]}" "${X264[@]}" -bf 0 -f h264
make_video h264_opengop.264 "${MOTION2[@]}" "${X264[@]}" -g 12 -bf 2 -x264-params open-gop=1 -f h264
make_video h264_hrd_cbr.264 "${MOTION[@]}" "${X264[@]}" -b:v 200k -minrate 200k -maxrate 200k -bufsize 200k \
  -x264-params nal-hrd=cbr -f h264
make_video h264_picstruct.264 "${MOTION[@]}" "${X264[@]}" -x264-params pic-struct=1 -f h264
VFLAGS=+ildct+ilme make_video h264_interlaced.264 "${MOTION[@]}" "${X264[@]}" -vf setfield=tff \
  -x264-params pic-struct=1 -f h264
make_video h264_ntsc.264 "${NTSC[@]}" "${X264[@]}" -f h264

# H.263 at CIF and QCIF, and H.263+ with a custom picture size.
make_video h263_cif.h263 "${CIF[@]}" -c:v h263 -g 12 -b:v 200k -f h263
make_video h263_qcif.h263 "${VIDEO[@]}" -c:v h263 -g 12 -b:v 100k -f h263
make_video h263p.h263 -f lavfi -i "testsrc=size=320x240:rate=25:duration=${SECONDS_LONG}" \
  -c:v h263p -g 12 -b:v 200k -umv 1 -aiv 1 -f h263

# H.263 for 10 seconds: the 8-bit temporal reference counts ffmpeg's 29.97 Hz
# picture clock, so it wraps after 8.5 s.
make_video h263_10s.h263 -f lavfi -i "testsrc=size=176x144:rate=25:duration=10" -c:v h263 -g 12 -b:v 64k -f h263
