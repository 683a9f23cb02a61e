#!/usr/bin/env bash
# Makes the bare audio streams the audio parsers' tests need beyond
# make-audio.sh's (see lib-streams.sh for the oracles): AC-3 at 44.1 kHz,
# whose frames switch between the two sizes of one bit rate, and MPEG-2.5
# Layer III.
cd "$(dirname "$0")"
source ./lib-streams.sh

M44=(-f lavfi -i "sine=frequency=440:sample_rate=44100:duration=${SECONDS_LONG}")
M11=(-f lavfi -i "sine=frequency=440:sample_rate=11025:duration=${SECONDS_LONG}")

make ac3_44100_192k_mono.ac3 "${M44[@]}" -c:a ac3 -b:a 192k -f ac3
make mp3_11025_32k_mono.mp3  "${M11[@]}" -c:a libmp3lame -b:a 32k -write_xing 0 -id3v2_version 0 -f mp3
