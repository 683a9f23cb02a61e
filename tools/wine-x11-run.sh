#!/usr/bin/env bash
# Runs a Windows program that shows windows under Wine on a virtual X
# display (Xvfb) of its own, so it can be driven and photographed:
#
#   tools/wine-x11-run.sh PREFIX PROGRAM [ARGS...]
#
# The Wine prefix is made by tools/wine-run.sh (which keeps crashes from
# waiting on a debugger); it should be one that only programs run through
# this script use, as Wine's services keep the display they started with.
# The program's status is returned; with DMX_WINE_EXPECT_SUMMARY=1 it must
# also print its "dmx-tests: N passed, N failed" line. Every run is bounded
# by DMX_WINE_TIMEOUT seconds (default 300).
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGS...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(realpath -m "$1")
shift
command -v Xvfb >/dev/null || { echo "wine-x11-run: needs Xvfb (apt-get install xvfb)" >&2; exit 1; }

# The prefix, made without a display; its services must be gone before a
# program with a display starts them again.
DMX_WINE_EXPECT_SUMMARY=0 "$here/wine-run.sh" "$prefix" cmd.exe /c exit >/dev/null || exit 1
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
timeout 60 wineserver -w

# A free display number: the first whose lock file nobody holds.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
    display=$n
    break
  fi
done
[ -n "$display" ] || { echo "wine-x11-run: no free X display" >&2; exit 1; }
xlog=$(mktemp)
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$xlog" 2>&1 &
xvfb=$!
log=$(mktemp)
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$log" "$xlog"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${display}" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "wine-x11-run: Xvfb did not start:" >&2; cat "$xlog" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$display"

program=$1
run_timeout=${DMX_WINE_TIMEOUT:-300}
# Through a file, as in wine-run.sh: Wine's services inherit the descriptors.
timeout -k 10 "$run_timeout" wine "$@" </dev/null >"$log" 2>&1
status=$?
cat "$log"
case $status in
  124 | 137) echo "wine-x11-run: timed out after ${run_timeout} s: $program" >&2 ;;
esac
if [ $status -eq 0 ] && [ "${DMX_WINE_EXPECT_SUMMARY:-0}" = 1 ] &&
  ! grep -Eq '^dmx-tests: [0-9]+ passed, [0-9]+ failed' "$log"; then
  echo "wine-x11-run: $program ended without its summary line (it died early)" >&2
  exit 1
fi
exit $status
