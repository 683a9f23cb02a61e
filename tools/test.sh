#!/usr/bin/env bash
# Builds every configuration and runs every test: sanitized debug, release,
# ThreadSanitizer for the threaded tests, the Windows cross build with its
# tests under Wine, and each fuzz target for a few seconds. Exits non-zero on
# the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
dmx_need_packages "${DMX_BUILD_PACKAGES[@]}" "${DMX_WINDOWS_PACKAGES[@]}" clang libclang-rt-14-dev \
  xvfb imagemagick  # the property pages under Wine, on a virtual display, and their screenshots

jobs=$(nproc)
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"

run_preset() {
  local preset=$1
  echo "=== ${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

for preset in debug release; do
  run_preset "$preset"
  echo "=== ${preset}: tests"
  ctest --preset "$preset" -j "$jobs" --no-tests=error
done

run_preset tsan
echo "=== tsan: threaded tests"
TSAN_OPTIONS="halt_on_error=1" ctest --preset tsan -j "$jobs" --no-tests=ignore

run_preset mingw
echo "=== mingw: Windows tests under Wine"
ctest --preset mingw -j "$jobs" --no-tests=error
echo "=== mingw: screenshots of the property pages in build/mingw/screenshots/"

echo "=== fuzz"
tools/fuzz.sh "${DMX_FUZZ_SECONDS:-5}"

echo "=== all tests passed"
