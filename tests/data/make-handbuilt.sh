#!/usr/bin/env bash
# Makes the multiplexes ffmpeg cannot write (with handbuilt.py, from the bare
# streams beside it) and their oracles, which ffmpeg can read (see
# lib-streams.sh).
cd "$(dirname "$0")"
source ./lib-streams.sh

for job in "pva pva_mpeg2_mp2.pva" "psmap psmap_h264_mp2.mpg" "subpicture vob_subpicture.vob"; do
  set -- $job
  python3 handbuilt.py "$1" "$2"
  oracle "$2"
  flat_oracle "$2"
  echo "$2: $(stat -c %s "$2") bytes"
done
