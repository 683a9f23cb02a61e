# Shared by the make-*.sh scripts in this folder (sourced, not run): the
# sources, the encode settings and the oracle writers. Each script cds here
# before sourcing, so every path is relative to tests/data.
#
# Oracles written beside a stream NAME:
#   NAME.probe.csv     ffprobe -show_streams -show_packets, as CSV
#   NAME.streams.txt   one line per stream: index codec_type codec_name bytes sha256
#                      of what `ffmpeg -i NAME -map 0:N -c copy -f data` extracts
#   NAME.programs.csv  ffprobe -show_programs -show_streams, as CSV (transport streams)
#   NAME.frames.csv    ffprobe -show_frames of the video stream, as CSV (video)
#   NAME.trace.txt     the trace_headers bitstream filter's log (mpeg2video, h264)
# Every encode is bit-exact and single-threaded so a rerun on the same ffmpeg
# gives the same bytes.
set -euo pipefail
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
