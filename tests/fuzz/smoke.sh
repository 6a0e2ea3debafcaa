#!/bin/sh
# One fuzz run from fresh seeds:
#   smoke.sh <scratch corpus> <artifact dir> <seed dir or file>... -- <target> [flags]
# The seeds are copied into the scratch corpus, so that the run's new inputs land there and the
# committed seeds stay as they are; a failing input goes to the artifact dir.
set -e
scratch=$1
artifacts=$2
shift 2
rm -rf "$scratch"
mkdir -p "$scratch" "$artifacts"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  if [ -d "$1" ]; then
    find "$1" -maxdepth 1 -type f -exec cp {} "$scratch"/ \;
  elif [ -f "$1" ]; then
    cp "$1" "$scratch"/
  fi
  shift
done
shift
target=$1
shift
exec "$target" -artifact_prefix="$artifacts/" "$@" "$scratch"
