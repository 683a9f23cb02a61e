#!/usr/bin/env bash
# Makes the bare audio elementary streams of the audio parsers' tests with
# Debian's ffmpeg (see lib-streams.sh for the oracles). Each file is the
# elementary stream itself: its NAME.streams.txt extraction is the whole file
# (mp3 is written without ID3 tag or Xing frame for that reason), so the
# frames of NAME.probe.csv sit at their pos values in the file.
cd "$(dirname "$0")"
source ./lib-streams.sh

FIVE_ONE=(-f lavfi -i "aevalsrc=exprs=sin(440*2*PI*t)|sin(550*2*PI*t)|sin(660*2*PI*t)|0.1*sin(50*2*PI*t)|sin(770*2*PI*t)|sin(880*2*PI*t):sample_rate=48000:channel_layout=5.1:duration=${SECONDS_LONG}")
S48=(-f lavfi -i "aevalsrc=exprs=sin(440*2*PI*t)|sin(660*2*PI*t):sample_rate=48000:channel_layout=stereo:duration=${SECONDS_LONG}")
S44=(-f lavfi -i "aevalsrc=exprs=sin(440*2*PI*t)|sin(660*2*PI*t):sample_rate=44100:channel_layout=stereo:duration=${SECONDS_LONG}")
M32=(-f lavfi -i "sine=frequency=440:sample_rate=32000:duration=${SECONDS_LONG}")
M24=(-f lavfi -i "sine=frequency=440:sample_rate=24000:duration=${SECONDS_LONG}")
M22=(-f lavfi -i "sine=frequency=440:sample_rate=22050:duration=${SECONDS_LONG}")

# MPEG audio layer II: MPEG-1 rates and an MPEG-2 low rate.
make mp2_44100_192k_stereo.mp2 "${S44[@]}" -c:a mp2 -b:a 192k -f mp2
make mp2_32000_64k_mono.mp2    "${M32[@]}" -c:a mp2 -b:a 64k -f mp2
make mp2_24000_64k_mono.mp2    "${M24[@]}" -c:a mp2 -b:a 64k -f mp2
make mp2_48000_384k_stereo.mp2 "${S48[@]}" -c:a mp2 -b:a 384k -f mp2

# MPEG audio layer III (libmp3lame), constant bit rate.
MP3=(-c:a libmp3lame -write_xing 0 -id3v2_version 0 -f mp3)
make mp3_44100_128k_stereo.mp3 "${S44[@]}" -b:a 128k "${MP3[@]}"
make mp3_48000_320k_stereo.mp3 "${S48[@]}" -b:a 320k "${MP3[@]}"
make mp3_32000_96k_mono.mp3    "${M32[@]}" -b:a 96k "${MP3[@]}"
make mp3_22050_64k_mono.mp3    "${M22[@]}" -b:a 64k "${MP3[@]}"

# AC-3 at 384k and 448k, 2.0 and 5.1; E-AC-3 in 2.0 and 5.1.
make ac3_384k_2ch.ac3 "${S48[@]}" -c:a ac3 -b:a 384k -f ac3
make ac3_448k_2ch.ac3 "${S48[@]}" -c:a ac3 -b:a 448k -f ac3
make ac3_384k_6ch.ac3 "${FIVE_ONE[@]}" -c:a ac3 -b:a 384k -f ac3
make ac3_448k_6ch.ac3 "${FIVE_ONE[@]}" -c:a ac3 -b:a 448k -f ac3
make eac3_192k_2ch.eac3 "${S48[@]}" -c:a eac3 -b:a 192k -f eac3
make eac3_384k_6ch.eac3 "${FIVE_ONE[@]}" -c:a eac3 -b:a 384k -f eac3

# ADTS AAC at two rates beside audio.aac (48 kHz mono).
make aac_44100_stereo.aac "${S44[@]}" -c:a aac -b:a 128k -f adts
make aac_24000_mono.aac   "${M24[@]}" -c:a aac -b:a 48k -f adts

# DTS (ffmpeg's experimental encoder).
make dts_48000_768k.dts "${S48[@]}" -c:a dca -strict -2 -b:a 768k -f dts
make dts_44100_768k.dts "${S44[@]}" -c:a dca -strict -2 -b:a 768k -f dts
