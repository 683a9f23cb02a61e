#!/usr/bin/env bash
# Checks that a command fails and prints the expected report.
#   expect-failure.sh REGEX COMMAND [ARGS...]
set -uo pipefail
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ $status -eq 0 ]; then
  echo "expect-failure: the command succeeded; it should have failed" >&2
  exit 1
fi
if ! grep -Eq "$pattern" <<<"$output"; then
  echo "expect-failure: status $status, but no line matches: $pattern" >&2
  exit 1
fi
echo "expect-failure: failed as expected (status $status)"
