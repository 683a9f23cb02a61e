#!/usr/bin/env bash
# Makes the bare video streams the output media-type tests add: MPEG-2 with a
# 4:3 and a 16:9 display aspect (aspect codes 2 and 3), H.264 4:2:2 and 4:4:4
# at 170x136 (cropped to that size from 176x144 macroblocks, where the crop
# units differ with the chroma format), and three 1080p H.264 frames (coded
# 1920x1088, cropped by 8 lines). Oracles as in lib-streams.sh, plus the
# NAME.flat.txt of make-flat.sh.
cd "$(dirname "$0")"
source ./lib-streams.sh

SMALL=(-f lavfi -i "testsrc=size=170x136:rate=25:duration=${SECONDS_LONG}")
HD=(-f lavfi -i "testsrc=size=1920x1080:rate=25" -frames:v 3)
X264=(-c:v libx264 -preset fast)

make_video mpeg2_aspect43.m2v "${VIDEO[@]}" "${MPEG2[@]}" -aspect 4:3 -f mpeg2video
make_video mpeg2_aspect169.m2v "${VIDEO[@]}" "${MPEG2[@]}" -aspect 16:9 -f mpeg2video
make_video h264_422_170x136.264 "${SMALL[@]}" "${X264[@]}" -pix_fmt yuv422p -f h264
make_video h264_444_170x136.264 "${SMALL[@]}" "${X264[@]}" -pix_fmt yuv444p -f h264
make_video h264_1080p.264 "${HD[@]}" "${X264[@]}" -pix_fmt yuv420p -f h264
for f in mpeg2_aspect43.m2v mpeg2_aspect169.m2v h264_422_170x136.264 h264_444_170x136.264 h264_1080p.264; do
  flat_oracle "$f"
done
