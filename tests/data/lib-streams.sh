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
# testsrc2 moves enough that libx264 chooses B-frames (on testsrc it chooses none).
MOTION=(-f lavfi -i "testsrc2=size=176x144:rate=25:duration=${SECONDS_LONG}")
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

make() {  # make NAME ffmpeg-arguments...; VFLAGS=+ildct... adds codec flags to +bitexact
  local name=$1; shift
  ff "$@" "${EXACT[@]}" ${VFLAGS:+-flags:v "+bitexact$VFLAGS"} "$name"
  oracle "$name"
  echo "$name: $(stat -c %s "$name") bytes"
}

flat_oracle() {  # ffprobe's format and streams, key=value lines; run from the file's own folder
  (cd "$(dirname "$1")" && ffprobe -v error -show_format -show_streams -of flat "$(basename "$1")") > "$1.flat.txt"
}

programs_oracle() {  # ffprobe's programs, PMT PIDs and per-stream stream types, key=value CSV
  ffprobe -v error -show_programs -show_streams -of csv=nokey=0 "$1" > "$1.programs.csv"
}

frames_oracle() {  # the first video stream's decoded frames, in output order, with a header row
  ffprobe -v error -select_streams v:0 -show_frames -of json "$1" | python3 -c '
import json, sys
cols = ["key_frame", "pict_type", "pts", "pkt_dts", "best_effort_timestamp", "pkt_pos", "pkt_size",
        "coded_picture_number", "display_picture_number", "interlaced_frame", "top_field_first",
        "repeat_pict", "width", "height"]
print(",".join(["n"] + cols))
for n, f in enumerate(json.load(sys.stdin)["frames"]):
    print(",".join([str(n)] + [str(f.get(c, "")) for c in cols]))' > "$1.frames.csv"
}

trace_oracle() {  # every header the trace_headers filter reads: "bit-position name bits = value"
  ffmpeg -nostdin -hide_banner -nostats -v info -i "$1" -map 0:v:0 -c copy -bsf:v trace_headers -f null - 2>&1 |
    sed -n 's/^\[trace_headers @ 0x[0-9a-f]*\] //p' > "$1.trace.txt"
}

make_video() {  # make_video NAME ffmpeg-arguments...: make plus the video oracles
  local name=$1
  make "$@"
  frames_oracle "$name"
  case $(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of default=nw=1:nk=1 "$name") in
    mpeg2video|h264) trace_oracle "$name" ;;
  esac
}

ts_oracles() {  # the oracles every transport stream gets beyond make's: programs, PAT and PMTs
  programs_oracle "$1"
  python3 tsderive.py psi "$1" > "$1.psi.txt"
}

make_ts() {  # make_ts NAME ffmpeg-arguments...
  make "$@"
  ts_oracles "$1"
}

# The fields brief_trace_oracle keeps: what the navigation tests compare (picture
# order and kind, fields and repeats, time codes, timing), with every packet line and the headings above them.
BRIEF_FIELDS='progressive_sequence|frame_rate_code|frame_rate_extension_[nd]|time_code|closed_gop|broken_link'
BRIEF_FIELDS+='|temporal_reference|picture_coding_type|picture_structure|top_field_first|repeat_first_field'
BRIEF_FIELDS+='|progressive_frame|nal_unit_type|slice_type|frame_num|pic_order_cnt_lsb|idr_pic_id|field_pic_flag'
BRIEF_FIELDS+='|bottom_field_flag|pic_struct|recovery_frame_cnt|num_units_in_tick|time_scale|fixed_frame_rate_flag'

brief_trace_oracle() {  # trace_oracle with only BRIEF_FIELDS: for the long streams, whose whole trace is megabytes
  trace_oracle "$1"
  awk -v keep="^[0-9]+ +($BRIEF_FIELDS) " '/^Packet:/ { print; next } /^[A-Z]/ { heading = $0; next }
    $0 ~ keep { if (heading != "") print heading; heading = ""; print }' "$1.trace.txt" > "$1.trace.tmp"
  mv "$1.trace.tmp" "$1.trace.txt"
}
