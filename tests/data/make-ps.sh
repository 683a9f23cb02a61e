#!/usr/bin/env bash
# Makes the program streams and MPEG-1 system streams of the demultiplexer's
# tests with Debian's ffmpeg (see lib-streams.sh for the oracles).
cd "$(dirname "$0")"
source ./lib-streams.sh

# MPEG-2 video, AC-3 (private stream 1, substream 0x80), DVD LPCM (0xA0) and MP2.
DVD_MIX=("${VIDEO[@]}" "${STEREO[@]}" "${MPEG2[@]}"
  -filter_complex "[1:a][2:a]amerge=inputs=2,asplit=3[a1][a2][a3]"
  -map 0:v -map "[a1]" -map "[a2]" -map "[a3]"
  -c:a:0 ac3 -b:a:0 192k -c:a:1 pcm_dvd -c:a:2 mp2 -b:a:2 128k)
make dvd_ac3_lpcm_mp2.vob "${DVD_MIX[@]}" -f vob
make dvd_ac3_lpcm_mp2.dvd.mpg "${DVD_MIX[@]}" -f dvd

# DTS (private stream 1, substream 0x88) beside MPEG-2 video.
make dvd_dts.vob "${VIDEO[@]}" "${STEREO[@]}" -filter_complex "[1:a][2:a]amerge=inputs=2[a]" \
  -map 0:v -map "[a]" "${MPEG2[@]}" -c:a dca -strict -2 -b:a 768k -f vob

# Video codecs of MPEG-2 program streams beyond MPEG-2 video.
make h264_ac3.vob "${MOTION[@]}" "${STEREO[@]}" -filter_complex "[1:a][2:a]amerge=inputs=2[a]" \
  -map 0:v -map "[a]" -c:v libx264 -preset fast -pix_fmt yuv420p -g 25 -bf 2 -b:v 200k \
  -c:a ac3 -b:a 192k -f vob
make mpeg4_mp2.vob "${VIDEO[@]}" "${AUDIO[@]}" -c:v mpeg4 -g 12 -bf 2 -b:v 300k -c:a mp2 -b:a 128k -f vob

# MPEG-1 system streams: two audio streams, and the VCD layout (2324-byte packs).
make mpeg1_2mp2.mpg "${VIDEO[@]}" "${STEREO[@]}" -map 0:v -map 1:a -map 2:a \
  -c:v mpeg1video -g 12 -bf 2 -b:v 300k -c:a mp2 -b:a 96k -f mpeg
make mpeg1_vcd.mpg "${VIDEO[@]}" "${STEREO[@]}" -filter_complex "[1:a][2:a]amerge=inputs=2[a]" \
  -map 0:v -map "[a]" -c:v mpeg1video -g 12 -bf 2 -b:v 300k -c:a mp2 -b:a 224k -f vcd
