#!/usr/bin/env bash
# Makes the streams of short groups with Debian's ffmpeg: 4 s of MPEG-2 video
# (128x96, 25 frames per second, -g 6 -bf 2: open groups after the first) at
# the coarsest quantiser, so that every group is a few KB (shorter than the
# walks of a reverse step once were), as TS and PS of the same encode, with
# the video oracles of make-nav.sh (frames.csv, flat.txt) and the TS's PSI.
cd "$(dirname "$0")"
source ./lib-streams.sh

SHORT=(-f lavfi -i "testsrc=size=128x96:rate=25:duration=4" -c:v mpeg2video -g 6 -bf 2 -q:v 31)
make_ts mpeg2_short_gop.ts "${SHORT[@]}" -f mpegts
frames_oracle mpeg2_short_gop.ts
flat_oracle mpeg2_short_gop.ts
make mpeg2_short_gop.vob "${SHORT[@]}" -f vob
frames_oracle mpeg2_short_gop.vob
flat_oracle mpeg2_short_gop.vob
