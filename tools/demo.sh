#!/usr/bin/env bash
# The main job: builds the inspection tool and runs it on a bundled sample
# stream. Until the tool exists, it builds the libraries and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
dmx_need_packages "${DMX_BUILD_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

sample=${1:-tests/data/mpeg2_ac3_lpcm.vob}
if [ -x build/release/tools/dmxdump/dmxdump ]; then
  build/release/tools/dmxdump/dmxdump "$sample"
else
  echo "Built the libraries. The inspection tool (dmxdump) is not built yet;"
  echo "once it is, this script runs it on $sample and lists its streams."
fi
