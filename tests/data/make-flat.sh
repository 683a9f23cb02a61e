#!/usr/bin/env bash
# Writes NAME.flat.txt (ffprobe -show_format -show_streams -of flat) beside
# every stream here and in foreign/: the media-type and registry tests compare
# field by field with it.
set -euo pipefail
cd "$(dirname "$0")"
source ./lib-streams.sh
for f in * foreign/*; do
  [ -f "$f" ] || continue
  case "$f" in
    *.csv|*.txt|*.sh|*.py|*.md|*.seeds) continue ;;
  esac
  flat_oracle "$f"
done
