#!/usr/bin/env bash
# The frame tables of the scan processor's seeks on streams other scripts
# made (mpeg1_mp2.mpg, h264_aac.ts, mpeg4_mp2.vob), and the streams of its
# discontinuity seeks.
cd "$(dirname "$0")"
source ./lib-streams.sh

for name in mpeg1_mp2.mpg h264_aac.ts mpeg4_mp2.vob; do
  frames_oracle "$name"
done
