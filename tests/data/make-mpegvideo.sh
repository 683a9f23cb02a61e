#!/usr/bin/env bash
# Makes what the MPEG-1/2 and MPEG-4 Part 2 video parsers' tests need beyond
# make-video.sh, with Debian's ffmpeg:
#   mpeg2_dispext.m2v    MPEG-2 video with a sequence display extension
#                        (colour description and video_format), with make_video's
#                        oracles (trace.txt holds the extension's fields)
#   NAME.vopdebug.txt    for the .m4v streams: the mpeg4 decoder's own account of
#                        every video object layer ("tb ..., tincrbits ...") and
#                        every VOP ("qp:... I ... rnd:... dc:... time:... tincr:..."),
#                        in coded order, from `-debug pict` (ffmpeg traces no
#                        mpeg4 headers with trace_headers)
#   NAME.stream.txt      ffprobe's fields of the video stream, key=value (for the
#                        streams without a trace: the .m1v and the .m4v)
cd "$(dirname "$0")"
source ./lib-streams.sh

make_video mpeg2_dispext.m2v "${VIDEO[@]}" "${MPEG2[@]}" -seq_disp_ext always \
  -color_primaries bt709 -color_trc bt709 -colorspace bt709 -video_format pal -f mpeg2video

vopdebug_oracle() {  # the log lines of the decoder that ran over the whole file
  ffmpeg -nostdin -hide_banner -nostats -threads 1 -debug pict -i "$1" -f null - 2>&1 |
    python3 -c '
import re, sys
lines = [m.groups() for m in (re.match(r"\[mpeg4 @ (0x[0-9a-f]+)\] (.*)", l) for l in sys.stdin) if m]
# stream probing decodes the first frames with a decoder of its own; keep the main one
main = max(set(a for a, _ in lines), key=lambda a: sum(1 for b, _ in lines if b == a))
for a, text in lines:
    if a == main and (text.startswith("qp:") or text.startswith("tb ")):
        print(text.rstrip())' > "$1.vopdebug.txt"
}

for name in mpeg4.m4v mpeg4_bf2.m4v; do
  vopdebug_oracle "$name"
done

stream_oracle() {
  ffprobe -v error -select_streams v:0 -show_streams -of default=noprint_wrappers=1 "$1" |
    grep -v '^DISPOSITION:' > "$1.stream.txt"
}

for name in mpeg1.m1v mpeg4.m4v mpeg4_bf2.m4v; do
  stream_oracle "$name"
done
