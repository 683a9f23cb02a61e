#!/usr/bin/env bash
# Makes the 10 s streams of the video seek calculators' tests with Debian's
# ffmpeg: MPEG-2 video with open groups of pictures after the first (-g 12
# -bf 2) and MP2, as a transport and as a program stream, and H.264 with open
# groups of pictures in a transport stream. Beside make's oracles each gets
# NAME.frames.csv (ffprobe -show_frames of the video, see lib-streams.sh);
# the transport streams also NAME.programs.csv and NAME.psi.txt.
cd "$(dirname "$0")"
SECONDS_LONG=10
source ./lib-streams.sh

TEN_AUDIO=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10")
MPEG2_OPEN=(-c:v mpeg2video -g 12 -bf 2 -b:v 300k -c:a mp2 -b:a 128k)
X264_OPEN=(-c:v libx264 -preset fast -pix_fmt yuv420p -g 12 -bf 2 -b:v 200k -x264-params open-gop=1)

seek_stream() {  # seek_stream NAME ffmpeg-arguments...: make plus the video oracles
  make "$@"
  frames_oracle "$1"
  case $1 in
  *.ts)
    programs_oracle "$1"
    python3 tsderive.py psi "$1" > "$1.psi.txt"
    ;;
  esac
  flat_oracle "$1"
}

seek_stream seek_mpeg2_mp2.ts "${VIDEO[@]}" "${TEN_AUDIO[@]}" "${MPEG2_OPEN[@]}" -f mpegts
seek_stream seek_mpeg2_mp2.mpg "${VIDEO[@]}" "${TEN_AUDIO[@]}" "${MPEG2_OPEN[@]}" -f vob
seek_stream seek_h264_open.ts "${MOTION[@]}" "${X264_OPEN[@]}" -f mpegts
