#!/usr/bin/env bash
# The main job: builds the tools, lists a bundled sample VOB (or the file
# given) with the inspection tool, then plays it through the demultiplexer
# filter in the host graph with dmxgraph, one recording sink per output pin.
# dmxdump FILE --out DIR also writes DIR/streams.tsv and, per stream,
# DIR/<name>.es (its elementary-stream bytes) and DIR/<name>.csv (its packets);
# dmxgraph FILE --out DIR writes DIR/pins.tsv and per pin pin-<index>.es and
# pin-<index>.csv.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
dmx_need_packages "${DMX_BUILD_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

sample=${1:-tests/data/mpeg2_ac3_lpcm.vob}
build/release/tools/dmxdump/dmxdump "$sample"
echo
build/release/tools/dmxgraph/dmxgraph "$sample"
