#!/usr/bin/env bash
# Makes the H.264 streams that only the H.264 parser's tests use, beside the
# ones make-video.sh makes: a monochrome stream (its weighted slices carry no
# chroma weights) with access unit delimiters. Oracles as in lib-streams.sh.
cd "$(dirname "$0")"
source ./lib-streams.sh

X264=(-c:v libx264 -preset fast)

make_video h264_gray_aud.264 "${MOTION[@]}" "${X264[@]}" -pix_fmt gray -x264-params aud=1 -f h264
