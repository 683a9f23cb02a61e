#!/usr/bin/env bash
# Makes the transport streams of the demultiplexer's tests with Debian's
# ffmpeg (see lib-streams.sh for the oracles), and with tsderive.py the
# damaged and re-packetised copies ffmpeg cannot write. Every transport
# stream also gets NAME.programs.csv and NAME.psi.txt (its PAT and PMTs,
# descriptors in hex, dumped by tsderive.py). Derived copies get
# NAME.derived.txt, saying what was changed.
cd "$(dirname "$0")"
source ./lib-streams.sh

H264=(-c:v libx264 -preset fast -pix_fmt yuv420p -g 25 -bf 2 -b:v 200k)
HALF=$(python3 -c "print(${SECONDS_LONG} / 2)")  # PCM is big: half as long
PCM_STEREO=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=${HALF}"
            -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=${HALF}")
FIVE_ONE=(-f lavfi -i "aevalsrc=exprs=sin(440*2*PI*t)|sin(550*2*PI*t)|sin(660*2*PI*t)|0.1*sin(50*2*PI*t)|sin(770*2*PI*t)|sin(880*2*PI*t):sample_rate=48000:channel_layout=5.1:duration=${SECONDS_LONG}")

derive() {  # derive COMMAND SOURCE NAME [ARG]: a tsderive.py copy with the usual oracles
  local command=$1 source=$2 name=$3; shift 3
  python3 tsderive.py "$command" "$source" "$name" "$@" > "$name.derived.txt"
  oracle "$name"
  ts_oracles "$name"
  echo "$name: $(stat -c %s "$name") bytes"
}

# The streams make-streams.sh makes get the transport-stream oracles too.
ts_oracles mpeg2_mp2.ts
ts_oracles mpeg2_mp2.m2ts
# The index seek tests read its pictures.
frames_oracle mpeg2_mp2.ts

# Video with the audio codecs and signallings the PMT classification meets.
make_ts h264_aac.ts    "${MOTION[@]}" "${AUDIO[@]}" "${H264[@]}" -c:a aac -b:a 96k -f mpegts
make_ts h264_ac3.m2ts  "${MOTION[@]}" "${STEREO[@]}" -filter_complex "[1:a][2:a]amerge=inputs=2[a]" \
  -map 0:v -map "[a]" "${H264[@]}" -c:a ac3 -b:a 192k -f mpegts -mpegts_m2ts_mode 1
make_ts h264_latm.ts   "${MOTION[@]}" "${AUDIO[@]}" "${H264[@]}" -c:a aac -b:a 96k -f mpegts -mpegts_flags latm
make_ts mpeg2_ac3_systemb.ts "${VIDEO[@]}" "${STEREO[@]}" -filter_complex "[1:a][2:a]amerge=inputs=2[a]" \
  -map 0:v -map "[a]" "${MPEG2[@]}" -c:a ac3 -b:a 192k -f mpegts -mpegts_flags system_b
make_ts eac3.ts        "${FIVE_ONE[@]}" -c:a eac3 -b:a 192k -f mpegts
make_ts eac3_systemb.ts "${FIVE_ONE[@]}" -c:a eac3 -b:a 192k -f mpegts -mpegts_flags system_b
make_ts two_programs.ts "${VIDEO[@]}" "${AUDIO[@]}" \
  -f lavfi -i "testsrc2=size=176x144:rate=25:duration=${SECONDS_LONG}" \
  -f lavfi -i "sine=frequency=880:sample_rate=48000:duration=${SECONDS_LONG}" \
  -map 0:v -map 1:a -map 2:v -map 3:a -c:v mpeg2video -g 12 -bf 2 -b:v 200k -c:a mp2 -b:a 128k \
  -program program_num=1:title=One:st=0:st=1 -program program_num=2:title=Two:st=2:st=3 -f mpegts
make_ts s302m.ts       "${PCM_STEREO[@]}" -filter_complex "amerge=inputs=2" -c:a s302m -strict -2 -f mpegts
make_ts pcm_bluray.m2ts "${PCM_STEREO[@]}" -filter_complex "amerge=inputs=2" -c:a pcm_bluray -f mpegts -mpegts_m2ts_mode 1

# Copies of mpeg2_mp2.ts that ffmpeg cannot write.
derive pad204    mpeg2_mp2.ts mpeg2_mp2_204.ts
derive strip-psi mpeg2_mp2.ts mpeg2_mp2_nopsi.ts
derive drop      mpeg2_mp2.ts mpeg2_mp2_drop.ts 100
derive dup       mpeg2_mp2.ts mpeg2_mp2_dup.ts 100

# The LATM payload as ffmpeg extracts it: a bare LOAS stream.
ff -i h264_latm.ts -map 0:a -c copy -f data -map_metadata -1 aac_latm.loas
oracle aac_latm.loas
echo "aac_latm.loas: $(stat -c %s aac_latm.loas) bytes"

# An audio-only stream whose PTS wrap past 2^33 half-way (5 s before the wrap
# of a 10 s stream).
make_ts mp2_ptswrap.ts -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" -c:a mp2 -b:a 64k \
  -output_ts_offset 95438.717688 -f mpegts
