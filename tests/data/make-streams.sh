#!/usr/bin/env bash
# Makes the shared test streams with Debian's ffmpeg, and beside each the
# oracle its tests compare with:
#   NAME.probe.csv    ffprobe -show_streams -show_packets, as CSV
#   NAME.streams.txt  one line per stream: index codec_type codec_name bytes sha256
#                     of what `ffmpeg -i NAME -map 0:N -c copy -f data` extracts
# The outputs are committed; run this only to remake or extend them
# (apt-get install ffmpeg). Every encode is bit-exact and single-threaded so
# a rerun on the same ffmpeg gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")"
command -v ffmpeg >/dev/null || { echo "needs ffmpeg (apt-get install ffmpeg)"; exit 1; }

SECONDS_LONG=${SECONDS_LONG:-1}
VIDEO=(-f lavfi -i "testsrc=size=176x144:rate=25:duration=${SECONDS_LONG}")
AUDIO=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=${SECONDS_LONG}")
STEREO=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=${SECONDS_LONG}"
        -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=${SECONDS_LONG}")
EXACT=(-fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1 -threads 1)
MPEG2=(-c:v mpeg2video -g 12 -bf 2 -b:v 400k)

ff() { ffmpeg -nostdin -v error -y "$@"; }

oracle() {
  local file=$1
  ffprobe -v error -show_streams -show_packets -of csv "$file" > "$file.probe.csv"
  : > "$file.streams.txt"
  local n type codec bytes sum
  while read -r n type codec; do
    ff -i "$file" -map "0:$n" -c copy -f data "/tmp/dmx-extract.$$"
    bytes=$(stat -c %s "/tmp/dmx-extract.$$")
    sum=$(sha256sum "/tmp/dmx-extract.$$" | cut -d' ' -f1)
    echo "$n $type $codec $bytes $sum" >> "$file.streams.txt"
  done < <(ffprobe -v error -show_streams -of json "$file" | python3 -c '
import json, sys
for s in json.load(sys.stdin)["streams"]:
    print(s["index"], s.get("codec_type", "unknown"), s.get("codec_name", "unknown"))')
  rm -f "/tmp/dmx-extract.$$"
}

make() {  # make NAME ffmpeg-arguments...
  local name=$1; shift
  ff "$@" "${EXACT[@]}" "$name"
  oracle "$name"
  echo "$name: $(stat -c %s "$name") bytes"
}

# Containers the filter demultiplexes.
make mpeg2_mp2.ts   "${VIDEO[@]}" "${AUDIO[@]}" "${MPEG2[@]}" -c:a mp2 -b:a 128k -f mpegts
make mpeg2_mp2.m2ts "${VIDEO[@]}" "${AUDIO[@]}" "${MPEG2[@]}" -c:a mp2 -b:a 128k -f mpegts -mpegts_m2ts_mode 1
make mpeg2_ac3_lpcm.vob "${VIDEO[@]}" "${STEREO[@]}" "${MPEG2[@]}" \
  -filter_complex "[1:a][2:a]amerge=inputs=2,asplit=2[a1][a2]" -map 0:v -map "[a1]" -map "[a2]" \
  -c:a:0 ac3 -b:a:0 192k -c:a:1 pcm_dvd -f vob
make mpeg1_mp2.mpg  "${VIDEO[@]}" "${AUDIO[@]}" -c:v mpeg1video -g 12 -bf 2 -b:v 400k -c:a mp2 -b:a 128k -f mpeg

# Bare elementary streams.
make mpeg2.m2v "${VIDEO[@]}" "${MPEG2[@]}" -f mpeg2video
make h264.264  "${VIDEO[@]}" -c:v libx264 -preset fast -g 25 -bf 2 -f h264
make mpeg4.m4v "${VIDEO[@]}" -c:v mpeg4 -g 12 -bf 2 -b:v 300k -f m4v
make audio.mp2 "${AUDIO[@]}" -c:a mp2 -b:a 128k -f mp2
make audio.ac3 "${STEREO[@]}" -filter_complex "amerge=inputs=2" -c:a ac3 -b:a 192k -f ac3
make audio.aac "${AUDIO[@]}" -c:a aac -b:a 96k -f adts

# Foreign containers the filter must refuse.
mkdir -p foreign
make foreign/clip.avi "${VIDEO[@]}" "${AUDIO[@]}" -c:v mpeg4 -c:a mp2 -f avi
make foreign/clip.mkv "${VIDEO[@]}" "${AUDIO[@]}" "${MPEG2[@]}" -c:a mp2 -f matroska
make foreign/clip.mp4 "${VIDEO[@]}" "${AUDIO[@]}" -c:v mpeg4 -c:a aac -f mp4
make foreign/clip.ogg "${AUDIO[@]}" -c:a flac -f ogg
make foreign/clip.flv "${VIDEO[@]}" "${AUDIO[@]}" -c:v flv1 -c:a mp3 -f flv
make foreign/clip.asf "${VIDEO[@]}" "${AUDIO[@]}" -c:v msmpeg4 -c:a wmav2 -f asf
make foreign/clip.mxf "${VIDEO[@]}" "${MPEG2[@]}" -pix_fmt yuv422p -b:v 1M -f mxf
make foreign/clip.wav "${AUDIO[@]}" -c:a pcm_s16le -f wav

du -sh .
