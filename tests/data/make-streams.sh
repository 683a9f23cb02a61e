#!/usr/bin/env bash
# Makes the shared test streams with Debian's ffmpeg, and beside each the
# oracles its tests compare with (NAME.probe.csv, NAME.streams.txt; see
# lib-streams.sh). The outputs are committed; run this only to remake or
# extend them (apt-get install ffmpeg). Topic scripts beside it (make-ts.sh,
# make-ps.sh, make-video.sh, make-audio.sh) make the rest; README.md lists
# every file.
cd "$(dirname "$0")"
source ./lib-streams.sh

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
