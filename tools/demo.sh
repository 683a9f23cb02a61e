#!/usr/bin/env bash
# The main job: builds the inspection tool and runs it on a bundled sample
# stream (or on the file given), listing its format and elementary streams.
# dmxdump FILE --out DIR also writes DIR/streams.tsv and, per stream,
# DIR/<name>.es (its elementary-stream bytes) and DIR/<name>.csv (its packets).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
dmx_need_packages "${DMX_BUILD_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

sample=${1:-tests/data/mpeg2_ac3_lpcm.vob}
build/release/tools/dmxdump/dmxdump "$sample"
