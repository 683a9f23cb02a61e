#!/usr/bin/env bash
# Compiles the platform and configuration tests with the Windows cross
# compiler against the real SDK headers (types and syntax only: there is no
# GoogleTest build for Windows here, so nothing is linked or run).
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "needs $compiler (apt-get install g++-mingw-w64-x86-64-posix)"; exit 1; }
headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
# Only GoogleTest's headers, not the rest of the Linux include tree.
ln -s /usr/include/gtest "$headers/gtest"
ln -s /usr/include/gmock "$headers/gmock"
status=0
for source in tests/platform/*.cpp tests/config/*.cpp tests/support/*.cpp fuzz/fuzz_config_image.cpp; do
  "$compiler" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I. -isystem "$headers" \
    -DDMX_TEST_DATA_DIR='""' "$source" || { echo "does not compile for Windows: $source"; status=1; }
done
[ $status -eq 0 ] && echo "the tests compile for Windows"
exit $status
