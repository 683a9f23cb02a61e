#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own; the Windows build
# uses it as the cross-compiling emulator, so ctest runs tests through it.
#
#   tools/wine-run.sh PREFIX PROGRAM [ARGS...]
#
# The prefix is made once (under a lock, as ctest starts many runs at once)
# and set up so that a crash ends the program with a failing status instead
# of waiting on a debugger, and without sound devices (DirectShow's device
# enumeration would otherwise fill the output with audio library messages). Every run is bounded by DMX_WINE_TIMEOUT seconds
# (default 300). With DMX_WINE_EXPECT_SUMMARY=1 the program must also print
# its "dmx-tests: N passed, N failed" line: a run that ends without it died
# early, whatever its status says. Such a program also prints "dmx-tests:
# started" first thing in main; a run that fails without it never reached
# the program (Wine itself failed to start it, as when its server goes away
# under a new client) and is tried again, at most three times in all, so a
# program that cannot start still fails.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGS...]" >&2
  exit 2
fi
prefix=$(realpath -m "$1")
shift

unset DISPLAY
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run_timeout=${DMX_WINE_TIMEOUT:-300}
# Named after the set-up's version: a prefix made by an older one is made again.
ready_mark="$prefix/.dmx-prefix-ready-2"

make_prefix() {
  local log="$prefix.setup.log"
  if [ -d "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -f "$prefix/system.reg" ]; then
    echo "wine-run: $prefix is not empty and not a Wine prefix; not touching it" >&2
    return 1
  fi
  rm -rf "$prefix"
  {
    timeout 180 wine wineboot -i &&
      timeout 60 wineserver -w &&
      timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /d "" /f &&
      timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
      timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f &&
      timeout 60 wineserver -w
  } >"$log" 2>&1
  local status=$?
  if [ $status -ne 0 ]; then
    echo "wine-run: setting up the Wine prefix $prefix failed (status $status):" >&2
    cat "$log" >&2
    return 1
  fi
  touch "$ready_mark"
}

ensure_prefix() {
  [ -f "$ready_mark" ] && return 0
  mkdir -p "$(dirname "$prefix")"
  (
    flock -w 300 9 || { echo "wine-run: timed out waiting for the prefix lock" >&2; exit 1; }
    [ -f "$ready_mark" ] || make_prefix
  ) 9>"$prefix.lock"
}

ensure_prefix || exit 1

# The program's output goes through a file, not straight to our stdout: the
# first program of a session starts the wineserver and Wine's services,
# which inherit its descriptors and outlive it, and would hold a caller's
# pipe (ctest's) open until the server exits.
program=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
attempts=3
for attempt in $(seq 1 $attempts); do
  timeout -k 10 "$run_timeout" wine "$@" </dev/null >"$log" 2>&1
  status=$?
  cat "$log"
  if [ $status -eq 0 ] || [ $status -eq 124 ] || [ $status -eq 137 ] ||
    [ "${DMX_WINE_EXPECT_SUMMARY:-0}" != 1 ] || grep -q '^dmx-tests: started' "$log"; then
    break
  fi
  echo "wine-run: Wine did not start $program (status $status, attempt $attempt of $attempts)" >&2
  [ "$attempt" -lt $attempts ] && sleep 1
done
case $status in
  124 | 137) echo "wine-run: timed out after ${run_timeout} s: $program" >&2 ;;
esac
if [ $status -eq 0 ] && [ "${DMX_WINE_EXPECT_SUMMARY:-0}" = 1 ] &&
  ! grep -Eq '^dmx-tests: [0-9]+ passed, [0-9]+ failed' "$log"; then
  echo "wine-run: $program ended without its summary line (it died early)" >&2
  exit 1
fi
exit $status
